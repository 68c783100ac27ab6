#include "examination/testfiles.h"

#include "core/errors.h"
#include "core/uniquename.h"
#include "patients/lockedfile.h"
#include "platform/files.h"
#include "platform/lebytes.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>

#include <unistd.h>

namespace zel::examination {

using patients::FileStatus;
using patients::LockedFile;

// The private list and lock state of a descriptor, for the operations of this file.
struct TestFileAccess {
    static std::string& ListBytes(TestDescriptor& d) { return d.m_listBytes; }
    static std::size_t& ListCount(TestDescriptor& d) { return d.m_listCount; }
    static std::size_t ListCount(const TestDescriptor& d) { return d.m_listCount; }
    static std::size_t& ListIndex(TestDescriptor& d) { return d.m_listIndex; }
    static bool& ListOpen(TestDescriptor& d) { return d.m_listOpen; }
    static std::unique_ptr<LockedFile>& SaveLock(TestDescriptor& d) { return d.m_saveLock; }
};

namespace {

using Access = TestFileAccess;

// Beyond this many entries a header file is taken as damaged and read no further: the read
// stays bounded whatever the file's size.
constexpr std::size_t kMaxEntries = 1u << 16;

TestFileStatus FromFileStatus(FileStatus st) {
    switch (st) {
        case FileStatus::Ok:
            return TestFileStatus::Ok;
        case FileStatus::Busy:
            return TestFileStatus::Busy;
        default:
            break;
    }
    return TestFileStatus::Failed;
}

// The whole entries of an open header file, at most kMaxEntries; with extra, up to one
// entry more (a partial tail included).
std::optional<std::string> ReadEntries(const LockedFile& file, std::size_t entrySize,
                                       bool withTail = false) {
    const std::uint64_t size = file.Size();
    std::uint64_t want = std::min<std::uint64_t>(size / entrySize, kMaxEntries) * entrySize;
    if (withTail) want = std::min<std::uint64_t>(size, want + entrySize);
    std::string data(static_cast<std::size_t>(want), '\0');
    if (!data.empty() && !file.ReadAt(data.data(), data.size(), 0)) return std::nullopt;
    return data;
}

void DecodeEntry(TestDescriptor& d, std::string_view entry) {
    platform::LeReader r(entry);
    ReadTestHeader(r, d.header);
    d.ReadBlock(r);
}

std::string EncodeEntry(const TestDescriptor& d) {
    platform::LeWriter w(d.EntrySize());
    WriteTestHeader(w, d.header);
    d.WriteBlock(w);
    return w.Take();
}

// Suffixes that have an entry in the header file.
std::array<bool, kSuffixCount> TakenSuffixes(const std::string& entries, std::size_t entrySize) {
    std::array<bool, kSuffixCount> taken{};
    for (std::size_t at = 0; at + entrySize <= entries.size(); at += entrySize) {
        const int i = SuffixIndex(entries[at + 12]);
        if (i >= 0) taken[static_cast<std::size_t>(i)] = true;
    }
    return taken;
}

// What a save cut off before its entry left under that suffix.
void RemoveLeftovers(const TestDescriptor& d, char suffix) {
    for (FileKind k : {FileKind::Trace, FileKind::Events, FileKind::ZonesRightH,
                       FileKind::ZonesRightV, FileKind::ZonesLeftH, FileKind::ZonesLeftV}) {
        const std::string path = TestFilePath(d, k, suffix);
        if (!path.empty()) ::unlink(path.c_str());
    }
    const std::string video = TestVideoPath(d, suffix);
    if (!video.empty()) ::unlink(video.c_str());
}

void Changed(SaveObserver* observer) {
    if (observer) observer->Changed();
}

}  // namespace

std::string TestFilePath(const TestLocation& where, std::string_view extension, char suffix) {
    if (extension.empty() || (suffix != '\0' && SuffixIndex(suffix) < 0)) return {};
    std::string name(extension);
    if (suffix != '\0') name += suffix;
    return core::PatientFilePath(where.directory, where.unique, name);
}

std::string TestFilePath(const TestDescriptor& d, FileKind kind, char suffix) {
    return TestFilePath(d.location, d.Extension(kind), suffix);
}

TestFileStatus AllocateTestSuffix(TestDescriptor& d) {
    if (d.header.sampleCount == 0) return TestFileStatus::Ok;
    const std::string headerPath = TestFilePath(d, FileKind::Header);
    const std::string setPath = TestFilePath(d, FileKind::Set);
    if (headerPath.empty()) return TestFileStatus::Failed;

    auto lock = std::make_unique<LockedFile>();
    FileStatus st = lock->Open(headerPath, LockedFile::kCreate | LockedFile::kNoFollow);
    if (st != FileStatus::Ok) return FromFileStatus(st);
    const std::optional<std::string> entries = ReadEntries(*lock, d.EntrySize());
    if (!entries) return TestFileStatus::Failed;
    const std::array<bool, kSuffixCount> taken = TakenSuffixes(*entries, d.EntrySize());

    LockedFile set;
    st = set.Open(setPath, LockedFile::kCreate | LockedFile::kNoFollow);
    if (st != FileStatus::Ok) return FromFileStatus(st);
    // A short file keeps the text's characters beyond its end.
    char bytes[kSuffixCount];
    std::memcpy(bytes, kSuffixChars, kSuffixCount);
    const std::size_t have = static_cast<std::size_t>(std::min<std::uint64_t>(set.Size(), 36));
    if (have && !set.ReadAt(bytes, have, 0)) return TestFileStatus::Failed;

    int chosen = -1;
    for (int i = 0; i < kSuffixCount && chosen < 0; ++i)
        if (!taken[static_cast<std::size_t>(i)]) chosen = i;
    if (chosen < 0) {
        core::ReportError(core::kCritical, 75, "SYS.SET.MAX.000");
        return TestFileStatus::Full;
    }
    bytes[chosen] = '@';
    for (int i = 0; i < kSuffixCount; ++i)
        if (taken[static_cast<std::size_t>(i)]) bytes[i] = '@';
    if (!set.WriteAt(bytes, kSuffixCount, 0) || !set.Sync()) return TestFileStatus::Failed;
    d.header.SetSuffix(kSuffixChars[chosen]);
    RemoveLeftovers(d, kSuffixChars[chosen]);
    Access::SaveLock(d) = std::move(lock);
    return TestFileStatus::Ok;
}

void ReleaseSaveLock(TestDescriptor& d) {
    Access::SaveLock(d).reset();
}

bool WriteTrace(const TestDescriptor& d, const TraceArrays& a) {
    const std::size_t n = d.header.sampleCount;
    if (n == 0) return true;
    const std::string path = TestFilePath(d, FileKind::Trace, d.header.SuffixChar());
    if (path.empty()) return false;
    const bool both = (d.header.signalFlags & (kLeftEye | kRightEye)) == (kLeftEye | kRightEye);
    platform::LeWriter w((both ? 8 : 4) * n);
    auto put = [&](const std::int16_t* values) {
        const std::size_t have = values ? std::min(n, a.available) : 0;
        w.I16Array(values, have).Zeros(2 * (n - have));
    };
    put(a.firstH);
    put(a.firstV);
    if (both) {
        put(a.leftH);
        put(a.leftV);
    }
    return platform::WriteFileAtomic(path, w.Data());
}

TestFileStatus AppendTestHeader(TestDescriptor& d, std::uint32_t now) {
    if (d.header.sampleCount == 0) return TestFileStatus::Ok;
    std::unique_ptr<LockedFile> lock = std::move(Access::SaveLock(d));
    if (!lock) {
        const std::string path = TestFilePath(d, FileKind::Header);
        if (path.empty()) return TestFileStatus::Failed;
        lock = std::make_unique<LockedFile>();
        FileStatus st = lock->Open(path, LockedFile::kCreate | LockedFile::kNoFollow);
        if (st != FileStatus::Ok) return FromFileStatus(st);
    }
    d.header.saveTime = now;
    const std::string entry = EncodeEntry(d);
    // After the last whole entry: a partial one a crash left is overwritten.
    const std::uint64_t offset = lock->Size() / d.EntrySize() * d.EntrySize();
    if (!lock->WriteAt(entry.data(), entry.size(), offset) || !lock->Sync())
        return TestFileStatus::Failed;
    d.entryOffset = static_cast<std::int64_t>(offset);
    return TestFileStatus::Ok;
}

TestFileStatus AppendTestHeader(TestDescriptor& d) {
    return AppendTestHeader(d, static_cast<std::uint32_t>(std::time(nullptr)));
}

TestFileStatus OpenTestList(TestDescriptor& d) {
    CloseTestList(d);
    Access::ListOpen(d) = true;
    const std::string path = TestFilePath(d, FileKind::Header);
    if (path.empty()) return TestFileStatus::Failed;
    LockedFile file;
    FileStatus st = file.Open(path, LockedFile::kReadOnly);
    if (st != FileStatus::Ok) return FromFileStatus(st);
    std::optional<std::string> entries = ReadEntries(file, d.EntrySize());
    if (!entries) return TestFileStatus::Failed;
    Access::ListCount(d) = entries->size() / d.EntrySize();
    Access::ListBytes(d) = std::move(*entries);
    return TestFileStatus::Ok;
}

bool NextTest(TestDescriptor& d) {
    std::size_t& index = Access::ListIndex(d);
    if (!Access::ListOpen(d) || index >= Access::ListCount(d)) {
        CloseTestList(d);
        return false;
    }
    const std::size_t size = d.EntrySize();
    DecodeEntry(d, std::string_view(Access::ListBytes(d)).substr(index * size, size));
    d.entryOffset = static_cast<std::int64_t>(index * size);
    ++index;
    return true;
}

void CloseTestList(TestDescriptor& d) {
    Access::ListBytes(d).clear();
    Access::ListCount(d) = 0;
    Access::ListIndex(d) = 0;
    Access::ListOpen(d) = false;
}

std::size_t TestListCount(const TestDescriptor& d) {
    return Access::ListCount(d);
}

TestFileStatus FindTestBySuffix(TestDescriptor& d, char suffix) {
    const std::string path = TestFilePath(d, FileKind::Header);
    std::optional<std::string> bytes;
    LockedFile file;
    FileStatus st = path.empty() ? FileStatus::Failed : file.Open(path, LockedFile::kReadOnly);
    if (st == FileStatus::Busy) return TestFileStatus::Busy;
    if (st == FileStatus::Ok) bytes = ReadEntries(file, d.EntrySize(), true);
    file.Close();
    const std::string data = bytes.value_or(std::string());
    platform::LeReader r(data);
    for (;;) {
        const std::size_t at = r.Position();
        TestHeader h;
        if (!ReadTestHeader(r, h)) {
            core::ReportError(core::kError, 76, "SYS.TST.REA.000");
            return TestFileStatus::NotFound;
        }
        if (!r.Skip(d.BlockSize())) {
            core::ReportError(core::kError, 76, "SYS.TST.REA.001");
            return TestFileStatus::NotFound;
        }
        if (h.SuffixChar() == suffix) {
            DecodeEntry(d, std::string_view(data).substr(at, d.EntrySize()));
            d.entryOffset = static_cast<std::int64_t>(at);
            return TestFileStatus::Ok;
        }
    }
}

TestFileStatus RewriteTestHeader(TestDescriptor& d) {
    auto refuse = [] {
        core::ReportError(core::kError, 99, "SYS.TST.WRI.000");
        return TestFileStatus::Failed;
    };
    if (d.entryOffset < 0) return refuse();
    const std::string path = TestFilePath(d, FileKind::Header);
    if (path.empty()) return refuse();
    LockedFile file;
    FileStatus st = file.Open(path, LockedFile::kNoFollow);
    if (st == FileStatus::Busy) return TestFileStatus::Busy;
    if (st != FileStatus::Ok) return refuse();
    // Only over this test's own whole entry: never past the end, never over another test.
    const auto offset = static_cast<std::uint64_t>(d.entryOffset);
    char suffix = 0;
    if (offset % d.EntrySize() != 0 || offset + d.EntrySize() > file.Size() ||
        !file.ReadAt(&suffix, 1, offset + 12) || suffix != d.header.SuffixChar())
        return refuse();
    const std::string entry = EncodeEntry(d);
    if (!file.WriteAt(entry.data(), entry.size(), offset) || !file.Sync())
        return TestFileStatus::Failed;
    return TestFileStatus::Ok;
}

bool ReadTrace(const TestDescriptor& d, std::int16_t* rightH, std::int16_t* rightV,
               std::int16_t* leftH, std::int16_t* leftV) {
    const std::size_t n = d.header.sampleCount;
    const bool both = (d.header.signalFlags & (kLeftEye | kRightEye)) == (kLeftEye | kRightEye);
    std::int16_t* buffers[4] = {rightH, rightV, leftH, leftV};
    for (std::int16_t* b : buffers)
        if (b) std::fill(b, b + n, std::int16_t{0});
    if (n == 0) return true;
    const std::string path = TestFilePath(d, FileKind::Trace, d.header.SuffixChar());
    const std::optional<std::string> data =
        path.empty() ? std::nullopt : platform::ReadFileRange(path, 0, (both ? 8 : 4) * n);
    if (!data) return false;
    // Either eye's pair reads the one recorded eye when only one was.
    const std::size_t offsets[4] = {0, 2 * n, both ? 4 * n : 0, both ? 6 * n : 2 * n};
    for (int i = 0; i < 4; ++i) {
        if (!buffers[i]) continue;
        platform::LeReader r(*data);
        if (r.Seek(std::min(offsets[i], data->size()))) r.I16Array(buffers[i], n);
    }
    return true;
}

bool LoadTrace(const TestDescriptor& d, TraceData& out) {
    const std::uint32_t n = d.header.sampleCount;
    if (n > kMaxTraceSamples) return false;
    for (auto* v : {&out.rightH, &out.rightV, &out.leftH, &out.leftV}) v->assign(n, 0);
    return ReadTrace(d, out.rightH.data(), out.rightV.data(), out.leftH.data(), out.leftV.data());
}

bool SignalSelected(std::uint32_t flags, Signal s) {
    const std::uint32_t eye = s == Signal::RightH || s == Signal::RightV ? kRightEye : kLeftEye;
    const std::uint32_t axis = s == Signal::RightH || s == Signal::LeftH ? kHorizontal : kVertical;
    return (flags & eye) && (flags & axis);
}

std::optional<Signal> FirstSelectedSignal(std::uint32_t flags) {
    for (Signal s : kAllSignals)
        if (SignalSelected(flags, s)) return s;
    return std::nullopt;
}

FileKind ZoneFileOf(Signal s) {
    switch (s) {
        case Signal::RightH:
            return FileKind::ZonesRightH;
        case Signal::RightV:
            return FileKind::ZonesRightV;
        case Signal::LeftH:
            return FileKind::ZonesLeftH;
        case Signal::LeftV:
            break;
    }
    return FileKind::ZonesLeftV;
}

float CalibrationFactorOf(const TestHeader& h, Signal s) {
    switch (s) {
        case Signal::RightH:
            return h.factorRightH;
        case Signal::RightV:
            return h.factorRightV;
        case Signal::LeftH:
            return h.factorLeftH;
        case Signal::LeftV:
            break;
    }
    return h.factorLeftV;
}

const std::vector<std::int16_t>& SamplesOf(const TraceData& t, Signal s) {
    switch (s) {
        case Signal::RightH:
            return t.rightH;
        case Signal::RightV:
            return t.rightV;
        case Signal::LeftH:
            return t.leftH;
        case Signal::LeftV:
            break;
    }
    return t.leftV;
}

std::vector<std::unique_ptr<TestDescriptor>> ListTests(TestType type, const TestLocation& where,
                                                       TestFileStatus* status) {
    std::vector<std::unique_ptr<TestDescriptor>> out;
    std::unique_ptr<TestDescriptor> list = CreateTestDescriptor(type, where);
    const TestFileStatus st = OpenTestList(*list);
    if (status) *status = st;
    const std::string& bytes = Access::ListBytes(*list);
    const std::size_t size = list->EntrySize();
    for (std::size_t k = 0; k < Access::ListCount(*list); ++k) {
        std::unique_ptr<TestDescriptor> d = CreateTestDescriptor(type, where);
        DecodeEntry(*d, std::string_view(bytes).substr(k * size, size));
        d->entryOffset = static_cast<std::int64_t>(k * size);
        out.push_back(std::move(d));
    }
    CloseTestList(*list);
    return out;
}

std::string TestVideoPath(const TestDescriptor& d, char suffix) {
    const std::string trace = TestFilePath(d, FileKind::Trace, suffix);
    return trace.empty() ? trace : trace + ".mkv";
}

std::string PendingTestVideoPath(const TestDescriptor& d) {
    const std::string trace = TestFilePath(d, FileKind::Trace);
    if (trace.empty()) return trace;
    return trace + ".recording" + std::to_string(::getpid()) + ".mkv";
}

bool StoreTestVideo(const TestDescriptor& d, const std::string& pending) {
    if (pending.empty() || ::access(pending.c_str(), F_OK) != 0) return true;
    const std::string path = TestVideoPath(d, d.header.SuffixChar());
    return !path.empty() && std::rename(pending.c_str(), path.c_str()) == 0;
}

TestFileStatus SaveTest(TestDescriptor& d, const TraceArrays& arrays,
                        const std::function<bool(const TestDescriptor&)>& writeFiles,
                        std::uint32_t now, SaveObserver* observer) {
    if (d.header.sampleCount == 0) return TestFileStatus::Ok;
    TestFileStatus st = AllocateTestSuffix(d);
    if (st != TestFileStatus::Ok) return st;
    Changed(observer);
    if (!WriteTrace(d, arrays)) {
        ReleaseSaveLock(d);
        return TestFileStatus::Failed;
    }
    Changed(observer);
    d.PrepareForSave();
    if (writeFiles && !writeFiles(d)) {
        ReleaseSaveLock(d);
        return TestFileStatus::Failed;
    }
    Changed(observer);
    st = AppendTestHeader(d, now);
    ReleaseSaveLock(d);
    if (st == TestFileStatus::Ok) Changed(observer);
    return st;
}

}  // namespace zel::examination
