#pragma once

// Telling the player about a file the game could not use.
//
// Every path the game opens is relative to the working directory, so a
// message names the file as the game looked for it and the folder it looked
// in: "game: cannot load datafile data/title.dat (looked for in /home/me/pell):
// No such file or directory". Each distinct message goes to standard error
// once per run, so a file missed on every area load is not said again and
// again (of at most a few hundred texts; beyond that, each is said again).

#include <string>

namespace filereport {

// The working directory, or "the current folder" when it cannot be named.
std::string workingFolder();

// "<what> <path> (looked for in <working folder>): <reason>" on standard
// error, once per distinct text; returns the text (also when it was said
// before).
std::string say(const std::string& what, const std::string& path, const std::string& reason);

// As say, but said every time: for a failure that is an event of its own
// each time it happens (progress that could not be saved).
std::string sayEachTime(const std::string& what, const std::string& path, const std::string& reason);

// The C library's text for an error number.
std::string reasonOf(int error);

// Forgets which messages were said (tests).
void forgetSaid();

// While quiet, nothing is written to standard error (fuzzing, where every
// input is a damaged file).
void keepQuiet(bool quiet);

} // namespace filereport
