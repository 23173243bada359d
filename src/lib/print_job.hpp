// What the host keeps of a print from one job to the next, and what it gives a new one. The
// user's printer and its options carry over; what would make a check come out at the wrong
// size, twice or not at all is set anew for every job.
#pragma once

#include "result.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace pennaloft {

// The print settings the user last printed with, in the data folder.
inline constexpr const char* print_settings_file_name = "print-settings.ini";

// Whether a print setting chosen for one job is offered again for the next. Paper, margins,
// orientation and scale are the check's own; copies, page choice and pages per sheet would
// print a check twice, leave checks of a run out or shrink them; the output file names the job
// just printed.
bool kept_for_next_print(std::string_view key);

// The title the page gives the print it is about to start, with the print_title command, just
// before window.print(): the print takes it (and leaves none for the next one). One page per
// process, so one title at a time.
void set_print_title(std::string title);
std::string take_print_title();

// The name (without extension) "Print to File" proposes for a job, from the title the page
// gave the print ("check-1001", "alignment-test"). The title comes from the web process: a
// name that could leave its folder or hide itself, or none, gives way to the program's name.
std::string print_file_stem(std::string_view print_title);

} // namespace pennaloft
