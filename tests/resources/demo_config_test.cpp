// The shipped demo instance must hold every key its examinations read, in the form they
// parse: a wrong step word or a missing key only shows up deep inside a recording otherwise.

#include "common/tempdir.h"
#include "core/config.h"
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

using zel::core::kAbsent;

const std::string kSystemDir = zel::testing::SourceDir() + "/resources/demo";
const std::string kConfigDir = kSystemDir + "/demo";

std::string Cfg(const std::string& file) {
    return kConfigDir + "/" + file;
}

std::string Read(const std::string& file, const std::string& section, const std::string& key,
                 std::size_t maxChars = 199) {
    return zel::platform::GetPrivateProfileString(section, key, kAbsent, maxChars, Cfg(file));
}

bool AllOf(const std::string& s, const char* chars) {
    return !s.empty() && s.find_first_not_of(chars) == std::string::npos;
}

// "WORD,seconds" as the sequence loaders split it: the word up to the first comma or blank,
// then optional blanks and a whole number. False when the value has another form.
bool SplitStep(const std::string& value, std::string& word, int& seconds) {
    std::size_t cut = value.find_first_of(", ");
    if (cut == std::string::npos) return false;
    word = value.substr(0, cut);
    std::size_t digits = value.find_first_not_of(' ', cut + 1);
    if (digits == std::string::npos) return false;
    std::string number = value.substr(digits);
    if (!AllOf(word, "ABCDEFGHIJKLMNOPQRSTUVWXYZ") || !AllOf(number, "0123456789")) return false;
    seconds = std::stoi(number);
    return true;
}

// Keys "0", "1", ... of a section up to the first missing one.
std::vector<std::string> NumberedValues(const std::string& file, const std::string& section) {
    std::vector<std::string> values;
    for (int i = 0;; ++i) {
        std::string v = Read(file, section, std::to_string(i));
        if (zel::core::EqualsNoCase(v, kAbsent)) break;
        values.push_back(v);
    }
    return values;
}

TEST(DemoInstance, SelectsItsConfigurationDirectory) {
    ::setenv("ZELMORA_SYSTEM_DIR", kSystemDir.c_str(), 1);
    zel::core::SelectInstance("-i demo");
    ::unsetenv("ZELMORA_SYSTEM_DIR");
    EXPECT_EQ(zel::core::ConfigDirectory(), kConfigDir);
    for (const char* f :
         {"zelmora.cfg", "zeldevice.cfg", "zelcaloric.cfg", "zelsaccade.cfg", "zelposition.cfg"})
        EXPECT_TRUE(std::filesystem::is_regular_file(Cfg(f))) << f;
    EXPECT_TRUE(std::filesystem::is_directory(Cfg("database")));
}

struct KeyCase {
    const char* section;
    const char* key;
    const char* value;
};

class MainConfig : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MainConfig, HoldsKey) {
    const KeyCase& c = GetParam();
    std::string v = Read("zelmora.cfg", c.section, c.key);
    EXPECT_TRUE(zel::core::EqualsNoCase(v, c.value)) << c.section << " " << c.key << " = " << v;
}

INSTANTIATE_TEST_SUITE_P(
    Demo, MainConfig,
    ::testing::Values(
        KeyCase{"SYSTEM", "glasses", "on"}, KeyCase{"SYSTEM", "helmet", "on"},
        KeyCase{"SYSTEM", "freefield", "on"}, KeyCase{"SYSTEM", "type", "mono"},
        KeyCase{"ERROR", "onerrorcontinue", "0"}, KeyCase{"GRABBER", "board0", "simulated"},
        KeyCase{"GRABBER", "pacing", "realtime"}, KeyCase{"SPOT", "linedev0", "PCL"},
        KeyCase{"CALIBRATION", "device_drv_0", "VIRTUAL"},
        KeyCase{"CALIBRATION", "device_drv_1", "VIRTUAL"},
        KeyCase{"CALIBRATION", "device_drv_2", "VIRTUAL"},
        KeyCase{"CALIBRATION", "device_drv_3", "VIRTUAL"}, KeyCase{"CALORIC", "device", "VIRTUAL"},
        KeyCase{"PENDULAR", "DEVICE", "VIRTUAL"}, KeyCase{"SACCADE", "device", "VIRTUAL"},
        KeyCase{"PURSUIT", "device", "VIRTUAL"},
        // Filled in by ./zel run for the machine: never shipped.
        KeyCase{"DEVICEDLL", "dir", kAbsent}, KeyCase{"DATABASE", "current", kAbsent}));

TEST(DemoInstance, OffersEveryExaminationWithRoomForTwentyMinutes) {
    std::string test = Read("zelmora.cfg", "SYSTEM", "test", 59);
    for (const char* code : {"sac", "pur", "opt", "hal", "gaz", "spo", "pen", "cac", "pos"})
        EXPECT_NE(test.find(code), std::string::npos) << code;
    EXPECT_GE(zel::core::ReadIntKey("SYSTEM", "sizebufferinpoint", 0, Cfg("zelmora.cfg")),
              20 * 60 * 50);
    EXPECT_TRUE(AllOf(Read("zelmora.cfg", "SPOT", "lineadr0"), "0123456789abcdefABCDEF"));
}

TEST(DemoInstance, CalibrationDevicesAllTitled) {
    for (int i = 0; i < 4; ++i) {
        std::string title =
            Read("zelmora.cfg", "CALIBRATION", "device_title_" + std::to_string(i), 39);
        EXPECT_FALSE(zel::core::EqualsNoCase(title, kAbsent)) << i;
        EXPECT_FALSE(zel::core::EqualsNoCase(title, "off")) << i;
    }
}

TEST(DemoInstance, CaloricSequencesParse) {
    const std::set<std::string> types = {"PAUSE", "IRRIG", "NORMAL", "EYEOPEN"};
    std::vector<std::string> names = NumberedValues("zelcaloric.cfg", "LIST");
    ASSERT_FALSE(names.empty());
    bool defaultListed = false;
    const std::string def = Read("zelmora.cfg", "CALORIC", "default_sequence");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 27u);
        defaultListed |= name == def;
        std::vector<std::string> steps = NumberedValues("zelcaloric.cfg", name);
        ASSERT_FALSE(steps.empty());
        ASSERT_LE(steps.size(), 99u);
        int total = 0;
        for (std::size_t i = 0; i < steps.size(); ++i) {
            std::string word;
            int seconds = 0;
            ASSERT_TRUE(SplitStep(steps[i], word, seconds)) << steps[i];
            EXPECT_TRUE(types.count(word)) << steps[i];
            if (i == 0) {
                EXPECT_EQ(word, "PAUSE");
            }
            total += seconds * 50;
        }
        EXPECT_LE(total,
                  zel::core::ReadIntKey("SYSTEM", "sizebufferinpoint", 0, Cfg("zelmora.cfg")));
        std::vector<std::string> zones = NumberedValues("zelcaloric.cfg", name + "COMPUTE");
        ASSERT_FALSE(zones.empty());
        for (const std::string& z : zones) {
            std::string word;
            int seconds = 0;
            ASSERT_TRUE(SplitStep(z, word, seconds)) << z;
            EXPECT_TRUE(word == "COMPUTE" || word == "NOCOMPUTE") << z;
        }
        EXPECT_TRUE(zel::core::EqualsNoCase(Read("zelcaloric.cfg", name, "sound"), "on"));
    }
    EXPECT_TRUE(defaultListed) << def;
}

TEST(DemoInstance, SaccadeSequencesParse) {
    std::vector<std::string> names = NumberedValues("zelsaccade.cfg", "LIST");
    ASSERT_FALSE(names.empty());
    const std::string def = Read("zelmora.cfg", "SACCADE", "default_sequence");
    bool defaultListed = false;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), 27u);
        defaultListed |= name == def;
        std::vector<std::string> steps = NumberedValues("zelsaccade.cfg", name);
        ASSERT_FALSE(steps.empty());
        for (const std::string& s : steps) {
            // "%d, %d": a signed position, a comma, one blank, a duration in tenths.
            std::size_t comma = s.find(", ");
            ASSERT_NE(comma, std::string::npos) << s;
            std::string position = s.substr(0, comma);
            std::string duration = s.substr(comma + 2);
            if (!position.empty() && position[0] == '-') position.erase(0, 1);
            EXPECT_TRUE(AllOf(position, "0123456789")) << s;
            ASSERT_TRUE(AllOf(duration, "0123456789")) << s;
            EXPECT_GT(std::stoi(duration), 0) << s;
        }
    }
    EXPECT_TRUE(defaultListed) << def;
}

TEST(DemoInstance, PositionsFitTheirRecord) {
    std::string list = Read("zelposition.cfg", "POSITION", "list", 2047);
    ASSERT_NE(list, kAbsent);
    std::size_t start = 0;
    int count = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        std::string name = list.substr(start, comma - start);
        name.erase(0, name.find_first_not_of(' '));
        EXPECT_FALSE(name.empty());
        // Stored as a 40-byte code page 1252 field: one byte per character.
        std::size_t chars = 0;
        for (unsigned char ch : name) chars += (ch & 0xC0) != 0x80;
        EXPECT_LE(chars, 39u) << name;
        ++count;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    EXPECT_GE(count, 5);
    EXPECT_EQ(Read("zelmora.cfg", "SPONTANEOUS", "default_position", 29), "Spontané *");
}

TEST(DemoInstance, VirtualDeviceHasEveryCapability) {
    for (const char* key : {"cap_cab_per_1", "cap_cab_amp_1", "cap_cab_type_bi", "cap_cab_type_tri",
                            "cap_pur_orient_hor", "cap_pur_orient_ver", "cap_pur_type_sin",
                            "cap_pur_type_lin", "cap_pur_type_saw", "cap_pur_amp_1",
                            "cap_pur_per_1", "cap_sac_orient_hor", "cap_sac_orient_ver"}) {
        std::string v = Read("zeldevice.cfg", "VIRTUAL", key, 39);
        EXPECT_NE(v, kAbsent) << key;
        EXPECT_NE(v, "0") << key;
    }
}

}  // namespace
