#pragma once
// The options that name a stored test: --db PATH --patient U --type T --suffix S [--signal X].

#include "cli.h"

#include "examination/testdescriptor.h"
#include "examination/testfiles.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zel::cli {

// Any of the stored-test options is given.
bool NamesStoredTest(const Args& args);

// --db (or [DATABASE] current) and --patient: a patient of that database. 0, or the exit
// status of the failure already told.
int PatientOption(const Args& args, examination::TestLocation& out);
// --type: cab, cal, spo, rot, sac or pur.
int TypeOption(const Args& args, examination::TestType& out);

struct StoredTest {
    std::unique_ptr<examination::TestDescriptor> test;
    examination::TraceData trace;
    examination::Signal signal = examination::Signal::RightH;  // of --signal
    const std::vector<std::int16_t>& Samples() const {
        return examination::SamplesOf(trace, signal);
    }
};
// The test of --type and --suffix with its trace.
int LoadStoredTest(const Args& args, StoredTest& out);
// The stored test and its signal of --signal, for a command that otherwise reads the file of
// fileOption (the two are refused together).
int LoadStoredSignal(const Args& args, const std::string& fileOption, StoredTest& out);
// --signal rh|rv|lh|lv, by default the test's first recorded signal.
int SignalOption(const Args& args, const examination::TestHeader& header, examination::Signal& out);
// "right_h", "right_v", "left_h", "left_v".
const char* SignalName(examination::Signal s);

// --zones FILE: a text file (.csv, .txt) of "start,end" sample indices a line, or a
// compute-zone file as the test files store them.
struct ZoneSet {
    std::vector<std::int32_t> starts, ends;
};
std::optional<ZoneSet> ReadZones(const std::string& path, std::string& error);

// The status of a test file operation as the command's exit.
int TestFileFail(examination::TestFileStatus st, const std::string& what);

}  // namespace zel::cli
