#pragma once

// Why a run ends before its last step. The steps that can end the run return
// std::optional<Stop>: empty means the run goes on.
enum class Stop {
    ProgramFailed, // an outside program did not start or finish in time: exit status 0
    Cancelled,     // the user cancelled the progress dialog: exit status 1
};
