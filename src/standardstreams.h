#pragma once

// Readies descriptors 0, 1 and 2 before anything else opens a file or a
// connection. A launcher or script may start the tool with one of them
// closed; /dev/null then takes its place, so that no later descriptor (the
// X server's connection, say) lands on it and receives the tool's lines.
// And a standard error whose reader has gone only loses those lines instead
// of ending the tool with SIGPIPE halfway through a run, while every program
// the tool or Qt starts still gets SIGPIPE at its default.
void readyStandardStreams();
