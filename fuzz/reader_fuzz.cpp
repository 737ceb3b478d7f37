// libFuzzer target for the foreign spectrum readers. The first byte picks
// the format and a few reader settings; the rest is the file image. A read
// must end with a result no larger than the spectrum and a consistent
// channel count; the sanitizers catch any read past the image.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/message_prompt.h"
#include "platform/status_line.h"
#include "workspace/workspace.h"
#include "spectrum/spectrum_readers.h"

namespace {

corvalites::Workspace& FuzzWorkspace() {
    static corvalites::ScriptedPrompt prompt;
    static corvalites::RecordingStatusLine status;
    static corvalites::Workspace ws(prompt, status);
    // Names read from files are looked up here and never found.
    ws.workingDir = "/nonexistent-corvalites-fuzz";
    prompt.Clear();
    status.shown.clear();
    return ws;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    using namespace corvalites;
    Workspace& ws = FuzzWorkspace();
    const int format = 1 + data[0] % 16;
    ws.params.IgnoreHeader = data[0] & 0x10 ? 1 : 0;
    ws.params.UseSpecEnergyCal = data[0] & 0x20 ? 1 : 0;
    ws.params.TextHeaderLines = static_cast<std::int16_t>(data[1] % 4);
    ws.params.TextChannelsPerLine = static_cast<std::int16_t>(data[1] / 4 % 18);
    ws.params.geomCorrMarker = 0;
    ws.spectrum.format = format;
    ws.spectrum.info = SampleInfo{};
    ws.spectrum.info.DetectorFile = data[0] & 0x40 ? 1 : 0;
    ws.spectrum.info.CorrFactor = 1.0f;

    const int n = ReaderFor(format)(ws, std::span(data + 2, size - 2));
    if (n > kMaxChannels) __builtin_trap();
    if (n >= 1 && ws.spectrum.info.NumChannels != n) __builtin_trap();
    if (ws.spectrum.efficiencyPoints.count < 0 ||
        ws.spectrum.efficiencyPoints.count > kMaxEfficiencyPoints)
        __builtin_trap();
    if (ws.geometryCorrection.count < 0 || ws.geometryCorrection.count > 100) __builtin_trap();
    return 0;
}
