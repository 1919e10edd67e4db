#pragma once

#include <QString>

// The image's direct link in the host's answer page: the value attribute
// right before whitespace and "Direct link to image", first match only,
// exactly as the page has it. Empty (never null) when there is none.
QString extractDirectLink(const QString &page);
