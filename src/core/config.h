#pragma once
// Instance selection and the configuration files of the running instance.

#include <string>
#include <string_view>

namespace zel::core {

inline constexpr const char* kMainConfigFile = "zelmora.cfg";
inline constexpr const char* kEnvironmentFile = "zelenvironement.cfg";
inline constexpr const char* kAbsent = "touf";  // default of reads that must detect absence

// The word after "-<letter>" or "/<letter>" in the command line, or empty text.
std::string GetCommandOption(std::string_view commandLine, char letter);

// Chooses the instance and its configuration directory from the command line: option -i (or
// /i) names the instance, zelenvironement.cfg of the system directory maps it to its
// directory. A relative directory is taken relative to the system directory.
void SelectInstance(std::string_view commandLine);

const std::string& InstanceName();
const std::string& ConfigDirectory();

// Configuration directory + "/" + file name.
std::string ConfigPath(std::string_view fileName);

// Sets the directory directly (zelmora-cli --config-dir, tests) and forgets the instance.
void SetConfigDirectory(std::string directory, std::string instance = {});

// The argument words after the program name, joined by blanks, as a command line.
std::string JoinCommandLine(int argc, char** argv);

// Key reads and writes through ConfigPath's paths. A file that exists but cannot be read gives
// the defaults and is reported (4, 76, "SYS.CFG.REA.000"), once until it reads again; writes to
// it are refused, as are names and values the file cannot hold.
std::string ReadStringKey(std::string_view section, std::string_view key, std::string_view def,
                          std::size_t maxChars, const std::string& path);
int ReadIntKey(std::string_view section, std::string_view key, int def, const std::string& path);
float ReadFloatKey(std::string_view section, std::string_view key, float def,
                   const std::string& path);
bool WriteIntKey(std::string_view section, std::string_view key, int value,
                 const std::string& path);
bool WriteStringKey(std::string_view section, std::string_view key, std::string_view value,
                    const std::string& path);

// Switch values ("on", "bi", ...) compare without regard to case.
bool EqualsNoCase(std::string_view a, std::string_view b);

// "%f"-style scan of a decimal number, independent of the process locale: leading blanks, an
// optional sign, digits with an optional '.', an optional exponent. False when no number.
bool ScanFloat(std::string_view text, float& out);

}  // namespace zel::core
