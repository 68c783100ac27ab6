// The comment file of a patient whose record holds any texts: an existing file only grows by
// the stamp, a new one starts with exactly the five header lines, and a record whose unique
// name is not valid touches no file.
//
// Input: the name field (40 bytes), the first name field (25), a byte of switches (1: no file
// yet, 2: stamp, 4: the unique name from the next 16 bytes), then the file's bytes.

#include "fuzz/target.h"
#include "patients/comments.h"
#include "platform/files.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace {

using namespace zel::patients;
using zel::fuzz::Require;
using zel::fuzz::Take;

void Fill(char* field, std::size_t size, std::string_view bytes) {
    std::memset(field, 0, size);
    std::memcpy(field, bytes.data(), std::min(bytes.size(), size));
    field[size - 1] = '\0';
}

}  // namespace

ZEL_FUZZ_TARGET(data, size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    PatientRecord r;
    Fill(r.name, sizeof r.name, Take(in, sizeof r.name));
    Fill(r.firstName, sizeof r.firstName, Take(in, sizeof r.firstName));
    const std::string_view flags = Take(in, 1);
    const unsigned f = flags.empty() ? 0 : static_cast<unsigned char>(flags[0]);
    r.SetUnique("KQWMRTZBALXHPEN");
    if (f & 4) Fill(r.unique, sizeof r.unique, Take(in, sizeof r.unique));
    const std::string old(in);

    const std::string& dir = zel::fuzz::Scratch();
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec))
        std::filesystem::remove_all(e.path(), ec);
    const DatabaseLocation db = SplitDatabasePath(dir + "/fuzz.bdm");
    const std::string path = CommentPath(db, r);
    if (path.empty()) {
        int started = 0;
        Require(OpenCommentEditor(
                    db, r, kGeneralComment, (f & 2) != 0,
                    [&](const std::string&) { return ++started; }, 1000) == FileStatus::InvalidName,
                "an invalid unique name is refused");
        Require(started == 0, "no editor for an invalid unique name");
        Require(std::filesystem::is_empty(dir), "an invalid unique name touches no file");
        return 0;
    }
    if (!(f & 1)) zel::fuzz::PutFile(zel::platform::FileNameOf(path), old);
    std::string startedOn;
    FileStatus st = OpenCommentEditor(
        db, r, kGeneralComment, (f & 2) != 0,
        [&](const std::string& p) {
            startedOn = p;
            return true;
        },
        1000);
    Require(st == FileStatus::Ok, "a comment file is written");
    Require(startedOn == path, "the editor opens the comment file");
    const std::string now = zel::platform::ReadWholeFile(path).value_or("");
    const bool existed = !(f & 1) && !old.empty();
    std::string rest = now;
    if (existed) {
        Require(now.compare(0, old.size(), old) == 0, "an existing comment file only grows");
        rest = now.substr(old.size());
    } else {
        std::size_t end = 0;
        for (int line = 0; line < 5; ++line) {
            end = now.find("\r\n", end);
            Require(end != std::string::npos, "a new comment file has five header lines");
            end += 2;
        }
        const std::string header = now.substr(0, end);
        Require(std::count(header.begin(), header.end(), '\n') == 5 &&
                    std::count(header.begin(), header.end(), '\r') == 5,
                "no record text adds a line to the header");
        Require(header.rfind(kCommentHeader, 0) == 0, "the header begins with its title");
        rest = now.substr(end);
    }
    if (f & 2) {
        Require(rest.size() > 4 && rest.compare(0, 2, "\r\n") == 0 &&
                    std::count(rest.begin(), rest.end(), '\n') == 3,
                "a stamp is an empty line, a date line and the first line");
    } else {
        Require(rest.empty(), "without a stamp nothing is added");
    }
    return 0;
}
