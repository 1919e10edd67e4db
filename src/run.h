#pragma once

// The tool's whole run, from the choice of the movies to the release page.
// Returns the exit status: 0 when done, when nothing was chosen or when an
// outside program failed; 1 when the user cancelled.
int run();
