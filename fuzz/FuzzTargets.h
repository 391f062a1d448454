#pragma once
// The bodies of the fuzzing harnesses: each takes one input of outside data and feeds it to one
// reader of the engine. The libFuzzer programs of this folder call them, and the test suite
// replays every input that once made one of them fail (tests/fuzz/).
//
// Each returns normally whatever the input holds: an error the engine reports is an expected
// outcome. A crash, a sanitizer report, a hang or an escaping exception is a fault.

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// The instructions one script or image run may take: enough for the test scripts, far below
// what a fuzzing run may wait for.
constexpr int kStepBudget = 50000;

// Script source in one dialect ("mrv", "pas", "bas"): compiled and, when it compiles, run with
// the step budget, then run again by the fast loop.
void CompileAndRun(const std::string &dialect, const std::uint8_t *data, std::size_t size);
// A compiled image: loaded and, when it loads, run like a script.
void LoadAndRunImage(const std::uint8_t *data, std::size_t size);
// A form design: parsed and read into a form.
void ReadFormDesign(const std::uint8_t *data, std::size_t size);
// JSON text: parsed and, when it parses, written back.
void ParseJson(const std::uint8_t *data, std::size_t size);
// INI text: read, written back and queried.
void ReadIni(const std::uint8_t *data, std::size_t size);
// A format string and arguments taken from the input: Format, FormatFloat, FormatDateTime.
void FormatText(const std::uint8_t *data, std::size_t size);

// Runs the target of that name ("mrv", "pas", "bas", "image", "design", "json", "ini",
// "format"); false when there is no such target.
bool RunTarget(const std::string &target, const std::uint8_t *data, std::size_t size);

// Compiles a script in a dialect and answers its image (empty when it does not compile): the
// seeds of the image target.
std::string ImageOfScript(const std::string &dialect, const std::string &source);

} // namespace fuzz
