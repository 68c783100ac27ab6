#include "platform/cp1252.h"
#include "platform/dynlib.h"
#include "platform/files.h"
#include "platform/ports.h"
#include "platform/process.h"
#include "platform/sync.h"
#include "platform/sysinfo.h"

#include "common/tempdir.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace zel::platform;

namespace {

struct CpCase {
    const char* utf8;
    const char* cp1252;
};

class Cp1252 : public ::testing::TestWithParam<CpCase> {};

TEST_P(Cp1252, ConvertsBothWays) {
    EXPECT_EQ(Utf8ToCp1252(GetParam().utf8), GetParam().cp1252);
    EXPECT_EQ(Cp1252ToUtf8(GetParam().cp1252), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(Cases, Cp1252,
                         ::testing::Values(CpCase{"abc", "abc"}, CpCase{"é", "\xE9"},
                                           CpCase{"è", "\xE8"}, CpCase{"ç", "\xE7"},
                                           CpCase{"œ", "\x9C"}, CpCase{"€", "\x80"},
                                           CpCase{"°", "\xB0"}, CpCase{"Œuvre", "\x8Cuvre"},
                                           CpCase{"\xC2\x81", "\x81"}));  // undefined byte kept

TEST(Cp1252, UnmappableBecomesQuestionMark) {
    EXPECT_EQ(Utf8ToCp1252("a→b"), "a?b");
    EXPECT_EQ(Utf8ToCp1252("x\xFFy"), "x?y");  // invalid UTF-8
    EXPECT_EQ(Utf8ToCp1252("\xC3"), "?");      // truncated sequence
}

TEST(Cp1252, FieldIsCutAndTerminated) {
    char field[6];
    std::memset(field, 'Z', sizeof field);
    StoreCp1252Field("Hélène", field, sizeof field);
    EXPECT_EQ(std::string(field, 6), std::string("H\xE9l\xE8n\0", 6));
    EXPECT_EQ(LoadCp1252Field(field, sizeof field), "Hélèn");
    const char full[3] = {'a', 'b', 'c'};  // no NUL: read to the end of the field
    EXPECT_EQ(LoadCp1252Field(full, 3), "abc");
}

TEST(NamedEvent, SameNameSameEventAutoReset) {
    ResetNamedEvents();
    auto a = CreateNamedEvent("ONEMOREFRAME");
    auto b = CreateNamedEvent("ONEMOREFRAME");
    EXPECT_EQ(a, b);
    EXPECT_FALSE(a->Wait(0));
    a->Set();
    EXPECT_TRUE(b->Wait(0));
    EXPECT_FALSE(b->Wait(0));  // reset by the wait
    std::thread t([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        a->Set();
    });
    EXPECT_TRUE(b->Wait(2000));
    t.join();
}

TEST(SystemMutex, ExcludesOtherProcess) {
    zel::testing::TempDir dir;
    setenv("ZELMORA_LOCK_DIR", dir.Path().c_str(), 1);
    SystemMutex m("DOMINO0");
    ASSERT_TRUE(m.Lock(10));
    pid_t pid = fork();
    if (pid == 0) {
        SystemMutex other("DOMINO0");
        bool got = other.Lock(10);
        _exit(got ? 1 : 0);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0) << "the other process took a held mutex";
    m.Unlock();
    pid = fork();
    if (pid == 0) {
        SystemMutex other("DOMINO0");
        _exit(other.Lock(100) ? 0 : 1);
    }
    waitpid(pid, &st, 0);
    EXPECT_EQ(WEXITSTATUS(st), 0);
    SystemMutex second("DOMINO0");  // a second object in the same process
    ASSERT_TRUE(m.Lock(10));
    EXPECT_FALSE(second.Lock(10));
    m.Unlock();
    EXPECT_TRUE(second.Lock(10));
    second.Unlock();
    unsetenv("ZELMORA_LOCK_DIR");
}

TEST(ThreadPriority, NeverFails) {
    for (auto p : {ThreadPriority::Idle, ThreadPriority::Lowest, ThreadPriority::Highest,
                   ThreadPriority::TimeCritical, ThreadPriority::Normal})
        std::thread([p] { SetCurrentThreadPriority(p); }).join();
}

// Without CAP_SYS_NICE and with RLIMIT_NICE at 0, as for an ordinary user: the time-critical
// priority is refused, the idle one granted, and the refusal is said once.
TEST(ThreadPriority, RefusedWithoutTheRightAndSaidOnce) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2] = {};
        if (::syscall(SYS_capget, &header, caps) != 0) ::_exit(10);
        const unsigned bit = 1u << CAP_SYS_NICE;
        caps[0].effective &= ~bit;
        caps[0].permitted &= ~bit;
        caps[0].inheritable &= ~bit;
        if (::syscall(SYS_capset, &header, caps) != 0) ::_exit(11);
        rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NICE, &none) != 0) ::_exit(12);
        ResetPriorityNotice();
        if (PriorityAllowed(ThreadPriority::TimeCritical)) ::_exit(20);
        if (!PriorityAllowed(ThreadPriority::Idle)) ::_exit(21);
        bool critical = true, idle = false;
        std::thread([&] {
            critical = SetCurrentThreadPriority(ThreadPriority::TimeCritical);
        }).join();
        std::thread([&] { idle = SetCurrentThreadPriority(ThreadPriority::Idle); }).join();
        if (critical) ::_exit(22);
        if (!idle) ::_exit(23);
        if (PriorityRefused()) ::_exit(24);
        if (!NotePriorityRefused("the test priority")) ::_exit(25);
        if (NotePriorityRefused("the test priority")) ::_exit(26);
        ::_exit(PriorityRefused() ? 0 : 27);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(DynamicLibrary, DefaultExtensionAndMissingFile) {
    EXPECT_EQ(DynamicLibrary::WithDefaultExtension("/opt/dev/VIRTUAL"), "/opt/dev/VIRTUAL.so");
    EXPECT_EQ(DynamicLibrary::WithDefaultExtension("/opt/dev/x.so"), "/opt/dev/x.so");
    EXPECT_EQ(DynamicLibrary::WithDefaultExtension("/opt/v1.2/VIRTUAL"), "/opt/v1.2/VIRTUAL.so");
    DynamicLibrary lib;
    EXPECT_FALSE(lib.Load("/nonexistent/VIRTUAL"));
    EXPECT_FALSE(lib.Error().empty());
    EXPECT_EQ(lib.Symbol("initdevice"), nullptr);
}

TEST(SysInfo, ParsesMemInfo) {
    MemoryStatus s = ParseMemInfo("MemTotal:  1000 kB\nMemFree: 100 kB\nMemAvailable: 250 kB\n");
    EXPECT_EQ(s.physicalBytes, 1024000u);
    EXPECT_EQ(s.loadPercent, 75);
    EXPECT_GT(QueryMemoryStatus().physicalBytes, 0u);
}

TEST(SysInfo, ParsesIoPorts) {
    auto r =
        ParseIoPorts("0000-0cf7 : PCI Bus 0000:00\n  0000-001f : dma1\n  0378-037a : parport0\n");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[2].first, 0x378u);
    EXPECT_EQ(r[2].last, 0x37Au);
    EXPECT_EQ(r[2].owner, "parport0");
    EXPECT_EQ(r[2].depth, 1);
}

TEST(Ports, SimulatedByDefaultAndLogged) {
    ResetPorts();
    zel::testing::TempDir dir;
    SetPortLogFile(dir.File("ports.log"));
    EXPECT_FALSE(RealPortsEnabled());
    OutPortByte(0x378, 0x01);
    EXPECT_EQ(InPortByte(0x378), 0x01);
    SetSimulatedPort(0x379, 0x80);
    EXPECT_EQ(InPortByte(0x379), 0x80);
    auto log = PortLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_TRUE(log[0].write);
    EXPECT_EQ(log[0].address, 0x378u);
    EXPECT_NE(dir.Read("ports.log").find("OUT 0x378 0x01"), std::string::npos);
    ResetPorts();
}

struct EditorCase {
    const char* name;
    const char* setting;
    bool desktop;            // DISPLAY set
    const char* mimeAnswer;  // what xdg-mime says, null: no xdg-mime
    bool terminal;           // x-terminal-emulator in PATH
    const char* visual;
    const char* editor;
    std::vector<std::vector<std::string>> want;
};

class EditorOrder : public ::testing::TestWithParam<EditorCase> {
protected:
    void SetUp() override {
        for (const char* v : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL", "EDITOR"})
            if (const char* old = std::getenv(v)) m_saved.emplace_back(v, old);
        const EditorCase& c = GetParam();
        if (c.mimeAnswer) Script("xdg-mime", std::string("echo '") + c.mimeAnswer + "'");
        if (c.terminal) Script("x-terminal-emulator", "exit 0");
        // The shell the scripts need, and nothing else of the system's.
        ::symlink("/bin/sh", m_dir.File("sh").c_str());
        setenv("PATH", m_dir.Path().c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        c.desktop ? (void)setenv("DISPLAY", ":77", 1) : (void)unsetenv("DISPLAY");
        c.visual ? (void)setenv("VISUAL", c.visual, 1) : (void)unsetenv("VISUAL");
        c.editor ? (void)setenv("EDITOR", c.editor, 1) : (void)unsetenv("EDITOR");
    }
    void TearDown() override {
        for (const char* v : {"PATH", "DISPLAY", "WAYLAND_DISPLAY", "VISUAL", "EDITOR"})
            unsetenv(v);
        for (const auto& [k, v] : m_saved) setenv(k.c_str(), v.c_str(), 1);
    }
    void Script(const std::string& name, const std::string& body) {
        m_dir.Write(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(m_dir.File(name).c_str(), 0755);
    }
    zel::testing::TempDir m_dir;
    std::vector<std::pair<std::string, std::string>> m_saved;
};

TEST_P(EditorOrder, SettingDesktopThenVariables) {
    EXPECT_EQ(EditorCommands(GetParam().setting), GetParam().want);
}

using Cmds = std::vector<std::vector<std::string>>;
INSTANTIATE_TEST_SUITE_P(
    Process, EditorOrder,
    ::testing::Values(EditorCase{"Everything", "gedit -s", true, "org.gnome.gedit.desktop", true,
                                 "vis --wait", "ed",
                                 Cmds{{"gedit", "-s"},
                                      {"xdg-open"},
                                      {"x-terminal-emulator", "-e", "vis", "--wait"},
                                      {"x-terminal-emulator", "-e", "ed"}}},
                      EditorCase{"NoDesktop", "", false, "x.desktop", true, "vis --wait", "ed",
                                 Cmds{{"vis", "--wait"}, {"ed"}}},
                      EditorCase{"DesktopWithoutDefault", "", true, "", false, nullptr, "ed",
                                 Cmds{{"ed"}}},
                      EditorCase{"DesktopDefaultOnly", "", true, "mousepad.desktop", false, nullptr,
                                 nullptr, Cmds{{"xdg-open"}}},
                      EditorCase{"Nothing", "", true, nullptr, false, nullptr, nullptr, Cmds{}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Process, NoEditorAtAllStartsNothing) {
    std::vector<std::pair<std::string, std::string>> saved;
    for (const char* v : {"PATH", "VISUAL", "EDITOR"})
        if (const char* old = std::getenv(v)) saved.emplace_back(v, old);
    zel::testing::TempDir empty;
    setenv("PATH", empty.Path().c_str(), 1);
    unsetenv("VISUAL");
    unsetenv("EDITOR");
    EXPECT_FALSE(StartTextEditor(empty.File("c.cmt"), ""));
    for (const auto& [k, v] : saved) setenv(k.c_str(), v.c_str(), 1);
}

TEST(Process, RunForOutputGivesTheOutputOfASuccess) {
    EXPECT_EQ(RunForOutput({"echo", "a b"}), std::optional<std::string>("a b\n"));
    EXPECT_EQ(RunForOutput({"false"}), std::nullopt);
    EXPECT_EQ(RunForOutput({"/nonexistent/program"}), std::nullopt);
}

TEST(Process, StartDetachedRunsWithoutShell) {
    zel::testing::TempDir dir;
    // Blanks, ';' and "$(...)" reach the program as one literal argument.
    const std::string marker = dir.File("a b;c$(d)");
    ASSERT_TRUE(StartDetached({"touch", marker}));
    for (int i = 0; i < 200 && access(marker.c_str(), F_OK) != 0; ++i) usleep(10000);
    EXPECT_EQ(access(marker.c_str(), F_OK), 0);
    EXPECT_FALSE(StartDetached({"/nonexistent/editor", "x"}));
}

}  // namespace

namespace {

// Only regular files are read: the others are refused at once, never waited on (a FIFO without
// a writer) or read for ever (a device).
TEST(ReadRegularFile, OnlyRegularFiles) {
    using zel::platform::FileResult;
    using zel::platform::ReadRegularFile;
    zel::testing::TempDir dir;
    dir.Write("plain", "text");
    ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0600), 0);
    EXPECT_EQ(ReadRegularFile(dir.File("plain")).data, "text");
    EXPECT_EQ(ReadRegularFile(dir.File("fifo")).result, FileResult::NotRegular);
    EXPECT_EQ(ReadRegularFile(dir.Path()).result, FileResult::NotRegular);
    EXPECT_EQ(ReadRegularFile("/dev/zero").result, FileResult::NotRegular);
    EXPECT_EQ(ReadRegularFile(dir.File("none")).result, FileResult::Missing);
}

}  // namespace
