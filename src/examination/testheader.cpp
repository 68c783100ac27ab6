#include "examination/testheader.h"

#include "platform/lebytes.h"

namespace zel::examination {

void WriteTestHeader(platform::LeWriter& w, const TestHeader& h) {
    w.U32(h.sampleCount).U32(h.signalFlags).U32(h.systemType).Bytes(h.suffix, 4);
    w.U32(h.samplingRate);
    w.Bytes(h.calibLeftH, 2).Bytes(h.calibRightH, 2).Bytes(h.calibLeftV, 2).Bytes(h.calibRightV, 2);
    w.F32(h.factorLeftH).F32(h.factorLeftV).F32(h.factorRightH).F32(h.factorRightV);
    w.U32(h.saveTime);
}

bool ReadTestHeader(platform::LeReader& r, TestHeader& h) {
    if (r.Remaining() < kTestHeaderSize) {
        r.Skip(kTestHeaderSize);  // fails the reader
        return false;
    }
    h.sampleCount = r.U32();
    h.signalFlags = r.U32();
    h.systemType = r.U32();
    r.Bytes(h.suffix, 4);
    h.samplingRate = r.U32();
    r.Bytes(h.calibLeftH, 2);
    r.Bytes(h.calibRightH, 2);
    r.Bytes(h.calibLeftV, 2);
    r.Bytes(h.calibRightV, 2);
    h.factorLeftH = r.F32();
    h.factorLeftV = r.F32();
    h.factorRightH = r.F32();
    h.factorRightV = r.F32();
    h.saveTime = r.U32();
    return true;
}

void EncodeTestHeader(const TestHeader& h, unsigned char out[kTestHeaderSize]) {
    platform::LeWriter w(kTestHeaderSize);
    WriteTestHeader(w, h);
    std::memcpy(out, w.Data().data(), kTestHeaderSize);
}

TestHeader DecodeTestHeader(const unsigned char in[kTestHeaderSize]) {
    platform::LeReader r(in, kTestHeaderSize);
    TestHeader h;
    ReadTestHeader(r, h);
    return h;
}

}  // namespace zel::examination
