// Plug-in files that must never reach the loader: truncated or foreign shared objects, special
// files and symbolic links that lead out of the plug-in directory.

#include "stimulation/device.h"

#include "common/configured.h"
#include "common/filekinds.h"
#include "platform/dynlib.h"
#include "platform/files.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>

#include <cstring>
#include <filesystem>
#include <functional>

using namespace zel::stimulation;
using zel::testing::FileKind;

namespace {

const std::string kPartial = zel::testing::BinaryDir() + "/plugins/testing/PARTIAL.so";

class PluginFiles : public zel::testing::ConfiguredTest {
protected:
    void SetUp() override {
        ConfiguredTest::SetUp();
        m_plugins = m_dir.File("plugins");
        std::filesystem::create_directories(m_plugins);
        m_dir.Write("zelmora.cfg", "[DEVICEDLL]\ndir=" + m_plugins + "\n");
        m_image = zel::platform::ReadWholeFile(kPartial).value_or("");
        ASSERT_GT(m_image.size(), sizeof(ElfW(Ehdr)));
    }
    // Where the last byte that the loader maps from the file ends.
    std::size_t LoadedEnd() const {
        ElfW(Ehdr) eh;
        std::memcpy(&eh, m_image.data(), sizeof eh);
        std::size_t end = 0;
        for (int i = 0; i < eh.e_phnum; ++i) {
            ElfW(Phdr) ph;
            std::memcpy(&ph, m_image.data() + eh.e_phoff + i * sizeof ph, sizeof ph);
            if (ph.p_type == PT_LOAD) end = std::max<std::size_t>(end, ph.p_offset + ph.p_filesz);
        }
        return end;
    }
    void Plant(const std::string& name, const std::string& bytes) {
        m_dir.Write("plugins/" + name, bytes);
    }
    // The device loads, or it is reported once with message 41.
    bool Loads(const std::string& name) {
        m_reports.Clear();
        auto d = CreateStimulatorDevice(name);
        const bool loaded = d->Loaded();
        EXPECT_EQ(m_reports.Reports().size(), loaded ? 0u : 1u) << name;
        if (!loaded && !m_reports.Reports().empty()) {
            EXPECT_EQ(m_reports.Reports()[0].code, "SYS.STM.DLL.000");
        }
        DestroyStimulatorDevice(std::move(d));
        return loaded;
    }
    std::string m_plugins;
    std::string m_image;  // the bytes of a good plug-in
};

TEST_F(PluginFiles, ACompleteCopyLoads) {
    Plant("GOOD.so", m_image);
    EXPECT_EQ(zel::platform::CheckSharedObject(m_plugins + "/GOOD.so"), "");
    EXPECT_TRUE(Loads("GOOD"));
}

class TruncatedPlugin : public PluginFiles, public ::testing::WithParamInterface<double> {};

// The loader would map the missing pages and die of SIGBUS on the first touch. Cut within the
// part it maps, at a fraction of it (1 keeps all of it but its last byte).
TEST_P(TruncatedPlugin, IsRefusedBeforeLoading) {
    const std::size_t end = LoadedEnd();
    ASSERT_GT(end, 0u);
    const std::size_t keep = GetParam() >= 1.0
                                 ? end - 1
                                 : static_cast<std::size_t>(static_cast<double>(end) * GetParam());
    Plant("CUT.so", m_image.substr(0, keep));
    EXPECT_NE(zel::platform::CheckSharedObject(m_plugins + "/CUT.so"), "");
    EXPECT_FALSE(Loads("CUT"));
}

INSTANTIATE_TEST_SUITE_P(Fractions, TruncatedPlugin,
                         ::testing::Values(0.0, 0.001, 0.01, 0.1, 0.25, 0.5, 0.9, 1.0));

TEST_F(PluginFiles, CutAfterTheMappedPartStillLoads) {
    Plant("TAIL.so", m_image.substr(0, LoadedEnd()));
    EXPECT_TRUE(Loads("TAIL"));
}

struct Corruption {
    const char* label;
    std::function<void(ElfW(Ehdr)&)> apply;
};

class ForeignPlugin : public PluginFiles, public ::testing::WithParamInterface<Corruption> {};

TEST_P(ForeignPlugin, IsRefusedBeforeLoading) {
    std::string bytes = m_image;
    ElfW(Ehdr) eh;
    std::memcpy(&eh, bytes.data(), sizeof eh);
    GetParam().apply(eh);
    std::memcpy(bytes.data(), &eh, sizeof eh);
    Plant("ODD.so", bytes);
    EXPECT_NE(zel::platform::CheckSharedObject(m_plugins + "/ODD.so"), "");
    EXPECT_FALSE(Loads("ODD"));
}

INSTANTIATE_TEST_SUITE_P(
    Headers, ForeignPlugin,
    ::testing::Values(Corruption{"NotElf", [](ElfW(Ehdr) & h) { h.e_ident[EI_MAG1] = 'X'; }},
                      Corruption{"OtherClass", [](ElfW(Ehdr) & h) { h.e_ident[EI_CLASS] ^= 3; }},
                      Corruption{"OtherByteOrder", [](ElfW(Ehdr) & h) { h.e_ident[EI_DATA] ^= 3; }},
                      Corruption{"OtherMachine", [](ElfW(Ehdr) & h) { h.e_machine = EM_ARM; }},
                      Corruption{"Executable", [](ElfW(Ehdr) & h) { h.e_type = ET_EXEC; }},
                      Corruption{"Relocatable", [](ElfW(Ehdr) & h) { h.e_type = ET_REL; }},
                      Corruption{"HeadersPastTheEnd",
                                 [](ElfW(Ehdr) & h) { h.e_phoff = ~ElfW(Off){0} - 8; }},
                      Corruption{"TooManyHeaders", [](ElfW(Ehdr) & h) { h.e_phnum = 0xFFFE; }},
                      Corruption{"OddHeaderSize", [](ElfW(Ehdr) & h) { h.e_phentsize = 12; }}),
    [](const auto& info) { return std::string(info.param.label); });

struct PlacedFile {
    const char* label;
    FileKind kind;  // of plugins/X.so
    bool loads;
};

class PluginDirectoryEntries : public PluginFiles,
                               public ::testing::WithParamInterface<PlacedFile> {};

// Only regular files inside the plug-in directory, once every link is resolved.
TEST_P(PluginDirectoryEntries, LoadOnlyWhenARegularFileInside) {
    const std::string path = m_plugins + "/X.so";
    ASSERT_TRUE(zel::testing::MakeFileKind(path, GetParam().kind, m_image));
    EXPECT_EQ(Loads("X"), GetParam().loads);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, PluginDirectoryEntries,
    ::testing::Values(PlacedFile{"Regular", FileKind::Regular, true},
                      PlacedFile{"LinkToAFileBeside", FileKind::RegularLink, true},
                      PlacedFile{"Directory", FileKind::Directory, false},
                      PlacedFile{"Fifo", FileKind::Fifo, false},
                      PlacedFile{"DeviceLink", FileKind::DeviceLink, false},
                      PlacedFile{"DanglingLink", FileKind::DanglingLink, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PluginFiles, LinkLeadingOutOfTheDirectoryIsRefused) {
    m_dir.Write("elsewhere/EVIL.so", m_image);
    ASSERT_EQ(::symlink(m_dir.File("elsewhere/EVIL.so").c_str(), (m_plugins + "/X.so").c_str()), 0);
    ASSERT_EQ(::symlink("../elsewhere/EVIL.so", (m_plugins + "/Y.so").c_str()), 0);
    EXPECT_FALSE(Loads("X"));
    EXPECT_FALSE(Loads("Y"));
    EXPECT_EQ(PluginPath(m_plugins, "X"), std::nullopt);
    // A plug-in directory that is itself a link is resolved as a whole.
    ASSERT_EQ(::symlink(m_dir.File("elsewhere").c_str(), m_dir.File("linked").c_str()), 0);
    EXPECT_EQ(PluginPath(m_dir.File("linked"), "EVIL"), m_dir.File("elsewhere/EVIL.so"));
}

}  // namespace
