#pragma once
// A fresh directory under the system's temporary directory, removed with the object.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace zel::bench {

class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zelbench.XXXXXX").string();
        const char* made = ::mkdtemp(tmpl.data());
        m_path = made ? made : "";
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

}  // namespace zel::bench
