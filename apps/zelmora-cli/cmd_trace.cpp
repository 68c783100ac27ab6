// trace export: a stored test's samples, with its events and compute zones.
#include "common_options.h"
#include "storedtest.h"

#include "examination/eventfile.h"
#include "examination/zonefile.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonObject;
namespace ex = zel::examination;

constexpr const char* kUsage =
    "trace export --db PATH --patient U --type T --suffix S [--format csv|json]";

struct Column {
    std::string name;
    const std::vector<std::int16_t>* samples;
};

struct Export {
    std::vector<Column> columns;
    std::vector<ex::EventRecord> events;
    std::vector<std::pair<std::string, ex::ZoneList>> zones;
};

// The arrays the test recorded: both eyes, or the one eye (read through either pair).
std::vector<Column> Columns(const zel::cli::StoredTest& t) {
    const std::uint32_t eyes = t.test->header.signalFlags & (ex::kLeftEye | ex::kRightEye);
    std::vector<Column> out;
    if (eyes & ex::kRightEye || eyes == 0) {
        out.push_back({"right_h", &t.trace.rightH});
        out.push_back({"right_v", &t.trace.rightV});
    }
    if (eyes & ex::kLeftEye) {
        out.push_back({"left_h", &t.trace.leftH});
        out.push_back({"left_v", &t.trace.leftV});
    }
    return out;
}

void PrintCsv(const Export& e, std::size_t n) {
    std::string line = "sample";
    for (const Column& c : e.columns) line += "," + c.name;
    std::cout << line << '\n';
    for (std::size_t i = 0; i < n; ++i) {
        line = std::to_string(i);
        for (const Column& c : e.columns) line += "," + std::to_string((*c.samples)[i]);
        std::cout << line << '\n';
    }
    // Comment lines: a reader of the samples skips them.
    for (const ex::EventRecord& ev : e.events)
        std::cout << "# event," << ev.position << ',' << ev.type << ',' << ev.value << '\n';
    for (const auto& [signal, z] : e.zones)
        for (int i = 0; i < z.count; ++i)
            std::cout << "# zone," << signal << ',' << z.start[i] << ',' << z.end[i] << '\n';
}

void PrintJson(const Export& e, std::size_t n) {
    for (const ex::EventRecord& ev : e.events)
        JsonObject()
            .Add("event", ev.type)
            .Add("position", ev.position)
            .Add("value", ev.value)
            .Print();
    for (const auto& [signal, z] : e.zones)
        for (int i = 0; i < z.count; ++i)
            JsonObject().Add("zone", signal).Add("start", z.start[i]).Add("end", z.end[i]).Print();
    for (std::size_t i = 0; i < n; ++i) {
        JsonObject o;
        o.Add("sample", static_cast<long long>(i));
        for (const Column& c : e.columns) o.Add(c.name, static_cast<int>((*c.samples)[i]));
        o.Print();
    }
}

int Trace(const Args& args) {
    const auto& p = args.Positional();
    if (p.size() != 1 || p[0] != "export")
        return Fail(std::string("usage: ") + kUsage, {}, zel::cli::kExitUsage);
    const std::string format = zel::cli::ChoiceOption(args, "format", {"csv", "json"}, "csv");
    zel::cli::StoredTest t;
    if (int rc = zel::cli::LoadStoredTest(args, t)) return rc;
    const ex::TestDescriptor& d = *t.test;
    const std::size_t n = d.header.sampleCount;
    const char suffix = d.header.SuffixChar();

    Export e;
    e.columns = Columns(t);
    ex::EventList events;
    std::vector<std::int16_t> chair(n, 0);
    if (d.Type() == ex::TestType::Pendular) {
        if (ex::ReadPendularEventFile(events, chair, n,
                                      ex::TestFilePath(d, ex::FileKind::Events, suffix)))
            e.columns.push_back({"chair", &chair});
    } else if (ex::Info(d.Type()).eventFile) {
        ex::ReadEventFile(events, d.location, d.Extension(ex::FileKind::Events), suffix);
    }
    e.events = events.Events();
    if (ex::Info(d.Type()).zoneFiles) {
        for (ex::Signal s : ex::kAllSignals) {
            ex::ZoneList z;
            ex::ReadZoneFile(z, d.location, d.Extension(ex::ZoneFileOf(s)), suffix);
            if (z.count > 0) e.zones.emplace_back(zel::cli::SignalName(s), z);
        }
    }
    if (format == "csv")
        PrintCsv(e, n);
    else
        PrintJson(e, n);
    return 0;
}

const zel::cli::Registration reg("trace", kUsage, Trace);

}  // namespace
