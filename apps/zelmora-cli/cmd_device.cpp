// device: loads a stimulator plug-in from the configured directory and calls its entry points.
#include "common_options.h"

#include "core/config.h"
#include "core/errors.h"
#include "sim/control.h"
#include "stimulation/device.h"

#include <charconv>
#include <cstdint>

namespace {

using zel::cli::Args;
using zel::cli::Fail;
using zel::cli::JsonIntArray;
using zel::cli::JsonObject;
namespace stim = zel::stimulation;

const char* kUsage =
    "device --name N call ENTRY [ARGS] [call ENTRY [ARGS] ...] [--chair-angle DEG] | "
    "device info --name N";

using zel::cli::ParseInteger;

struct Call {
    stim::Entry entry;
    std::vector<std::int32_t> args;
};

// A load failure is reported as usual; the command goes on to say so and fails.
std::unique_ptr<stim::StimulatorDevice> Load(const std::string& name) {
    return stim::CreateStimulatorDevice(name);
}

int Info(const std::string& name) {
    auto device = Load(name);
    std::string entries = "[";
    for (int i = 0; i < stim::kEntryCount; ++i) {
        auto e = static_cast<stim::Entry>(i);
        if (!device->Has(e)) continue;
        if (entries.size() > 1) entries += ",";
        entries += zel::cli::JsonString(stim::EntryName(e));
    }
    entries += "]";
    JsonObject()
        .Add("device", name)
        .Add("directory", stim::DeviceDirectory())
        .Add("loaded", device->Loaded())
        .AddRaw("entries", entries)
        .Add("info", device->Info())
        .Add("version", device->VersionInfo())
        .Add("interface_version", device->StatedInterfaceVersion())
        .Add("interface", stim::InterfaceVersionText(device->StatedInterfaceVersion()))
        .Add("interface_accepted", stim::InterfaceVersionAccepted(device->StatedInterfaceVersion()))
        .Add("system_interface", stim::InterfaceVersionText(stim::InterfaceVersion()))
        .Print();
    const bool loaded = device->Loaded();
    stim::DestroyStimulatorDevice(std::move(device));
    return loaded ? 0 : 1;
}

int Device(const Args& args) {
    const auto name = args.Get("name");
    const auto& p = args.Positional();
    if (!name || p.empty()) return Fail(std::string("usage: ") + kUsage, {}, 2);
    if (p[0] == "info" && p.size() == 1) return Info(*name);
    if (p[0] != "call") return Fail(std::string("usage: ") + kUsage, {}, 2);

    std::vector<Call> calls;
    for (std::size_t i = 0; i < p.size();) {
        if (p[i] != "call" || i + 1 >= p.size())
            return Fail(std::string("usage: ") + kUsage, {}, 2);
        auto entry = stim::EntryByName(p[i + 1]);
        if (!entry) return Fail("unknown entry point: " + p[i + 1], {}, 2);
        Call c{*entry, {}};
        i += 2;
        for (; i < p.size() && p[i] != "call"; ++i) {
            std::int32_t v = 0;
            if (!ParseInteger(p[i], v)) return Fail("not a 32-bit integer: " + p[i], {}, 2);
            c.args.push_back(v);
        }
        const int arity = stim::EntryArity(c.entry);
        if (static_cast<int>(c.args.size()) > std::max(arity, 0))
            return Fail(std::string(stim::EntryName(c.entry)) + " takes " +
                            std::to_string(std::max(arity, 0)) + " arguments",
                        {}, 2);
        c.args.resize(static_cast<std::size_t>(std::max(arity, 0)), 0);
        calls.push_back(std::move(c));
    }

    if (auto angle = args.Get("chair-angle")) {
        zel::sim::ChairMotion chair;
        chair.angle =
            static_cast<float>(zel::cli::NumberOption(args, "chair-angle", -3600, 3600, 0));
        zel::sim::Control().SetChair(chair);
    }

    auto device = Load(*name);
    for (const Call& c : calls) {
        JsonObject o;
        o.Add("device", *name)
            .Add("entry", stim::EntryName(c.entry))
            .AddRaw("args", JsonIntArray(c.args));
        o.Add("present", device->Has(c.entry));
        if (c.entry == stim::Entry::info) {
            o.Add("result", 0).Add("text", device->Info());
        } else {
            std::int32_t a[4] = {0, 0, 0, 0};
            for (std::size_t i = 0; i < c.args.size(); ++i) a[i] = c.args[i];
            o.Add("result", static_cast<long long>(device->Call(c.entry, a[0], a[1], a[2], a[3])));
        }
        o.Print();
    }
    const bool loaded = device->Loaded();
    stim::DestroyStimulatorDevice(std::move(device));
    return loaded ? 0 : 1;
}

const zel::cli::Registration reg("device", kUsage, Device);

}  // namespace
