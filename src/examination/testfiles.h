#pragma once
// The files of a patient's tests: names, the suffix allocation, traces, header entries and
// their listing. Every operation opens, uses and closes its files before it returns; a header
// file is used under its exclusive lock, so that two workstations on one database never get
// the same suffix or lose an entry.

#include "examination/testdescriptor.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::examination {

enum class TestFileStatus {
    Ok,
    Busy,      // another workstation holds the header file longer than the wait
    Failed,    // a file cannot be read or written
    Full,      // the 36 suffixes of the type are taken
    NotFound,  // no entry with that suffix
};

// Directory, unique name, extension and, for per-test files, the suffix. Empty when the
// location's unique name is not a well-formed one.
std::string TestFilePath(const TestLocation& where, std::string_view extension, char suffix = '\0');
std::string TestFilePath(const TestDescriptor& d, FileKind kind, char suffix = '\0');

// The eye video of a test: its trace's path + ".mkv" (U.CD3.mkv), a file of the patient like
// the others, which export and compaction carry. Empty as TestFilePath is.
std::string TestVideoPath(const TestDescriptor& d, char suffix);
// Where a recording of the test writes its eye video before the save gives it a suffix: one
// name per process, so that two workstations recording the patient never share it.
std::string PendingTestVideoPath(const TestDescriptor& d);
// In SaveTest's writeFiles: the pending video becomes the test's. True when there was none to
// move (eye video off, or nothing recorded); false when it could not be moved (it stays at
// its pending path, the samples are saved all the same).
bool StoreTestVideo(const TestDescriptor& d, const std::string& pending);

// Gives the test the first free suffix of its type and marks it taken in the set file;
// nothing when the sample count is 0. A suffix counts as taken when the header file holds an
// entry of it: one whose save was cut off before its entry was written is given again, and
// what its save left behind is removed. The header file stays locked until AppendTestHeader
// (or ReleaseSaveLock). Full types are reported (SYS.SET.MAX.000).
TestFileStatus AllocateTestSuffix(TestDescriptor& d);
void ReleaseSaveLock(TestDescriptor& d);

// The recorded arrays of a save. A missing or short array is written as zeros, so that the
// file always holds the header's count.
struct TraceArrays {
    const std::int16_t* firstH = nullptr;  // the right eye when recorded, else the left eye
    const std::int16_t* firstV = nullptr;
    const std::int16_t* leftH = nullptr;  // written only when both eyes are recorded
    const std::int16_t* leftV = nullptr;
    std::size_t available = 0;  // samples each array holds
};

// Writes the trace file when the sample count is above 0: first eye horizontal and vertical,
// then with both eye bits the left eye's. The file is replaced whole, never left half written.
bool WriteTrace(const TestDescriptor& d, const TraceArrays& arrays);

// Sets the save time and writes the header and block after the last whole entry (a partial
// entry left by a crash is overwritten); nothing when the sample count is 0.
TestFileStatus AppendTestHeader(TestDescriptor& d, std::uint32_t now);
TestFileStatus AppendTestHeader(TestDescriptor& d);

// Reads the whole entries of the header file (a trailing partial entry is ignored); a file
// that cannot be opened lists nothing. NextTest fills the descriptor's header and block.
TestFileStatus OpenTestList(TestDescriptor& d);
bool NextTest(TestDescriptor& d);
void CloseTestList(TestDescriptor& d);
std::size_t TestListCount(const TestDescriptor& d);

// Reads entries from the start until the one of that suffix, which stays in the descriptor
// with its offset in entryOffset. Reaching the end without it is reported (SYS.TST.REA.000,
// or .001 when the file ends inside a block).
TestFileStatus FindTestBySuffix(TestDescriptor& d, char suffix);

// Writes header and block over the entry at entryOffset. Refused and reported
// (SYS.TST.WRI.000) when the offset is unknown or the entry there is not this test's.
TestFileStatus RewriteTestHeader(TestDescriptor& d);

// Reads n samples (the header's count) into each buffer given; with both eye bits the four
// arrays lie at 0, 2n, 4n and 6n, otherwise either eye's pair reads offsets 0 and 2n. Samples
// the file lacks are zero. False when the file cannot be opened (buffers zeroed).
bool ReadTrace(const TestDescriptor& d, std::int16_t* rightH, std::int16_t* rightV,
               std::int16_t* leftH, std::int16_t* leftV);

// A whole trace in memory, with its four arrays of n samples.
struct TraceData {
    std::vector<std::int16_t> rightH, rightV, leftH, leftV;
};
// As ReadTrace; refuses a header whose count exceeds kMaxTraceSamples (a damaged entry).
inline constexpr std::uint32_t kMaxTraceSamples = 1u << 22;
bool LoadTrace(const TestDescriptor& d, TraceData& out);

// The four signals a test may record.
enum class Signal { RightH, RightV, LeftH, LeftV };
inline constexpr Signal kAllSignals[] = {Signal::RightH, Signal::RightV, Signal::LeftH,
                                         Signal::LeftV};
// Both its eye bit and its axis bit are set.
bool SignalSelected(std::uint32_t flags, Signal s);
// The first selected one in the order right-horizontal, right-vertical, left-horizontal,
// left-vertical.
std::optional<Signal> FirstSelectedSignal(std::uint32_t flags);
FileKind ZoneFileOf(Signal s);
float CalibrationFactorOf(const TestHeader& h, Signal s);
const std::vector<std::int16_t>& SamplesOf(const TraceData& t, Signal s);

// Every test of a type in header-file order.
std::vector<std::unique_ptr<TestDescriptor>> ListTests(TestType type, const TestLocation& where,
                                                       TestFileStatus* status = nullptr);

// Told after each change on disk of a save; the crash tests stop there.
class SaveObserver {
public:
    virtual ~SaveObserver() = default;
    virtual void Changed() {}
};

// A whole save: the suffix, the trace, the type's preparation, the files the caller writes
// (events, zones: writeFiles gets the descriptor with its suffix), and the header entry last,
// which is what makes the test exist. A save cut off at any point leaves no entry, or a test
// whose files are all written. Nothing is saved for a sample count of 0.
TestFileStatus SaveTest(TestDescriptor& d, const TraceArrays& arrays,
                        const std::function<bool(const TestDescriptor&)>& writeFiles,
                        std::uint32_t now, SaveObserver* observer = nullptr);

}  // namespace zel::examination
