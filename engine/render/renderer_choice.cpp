/*
 * Settles the choice between software and GPU drawing in two steps, each returning the verdict
 * with a reason. The request and the device nodes decide first; if that leaves the GPU, the OpenGL
 * renderer string can still turn an automatic choice back to software.
 */
#include "engine/render/renderer_choice.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace engine {

std::optional<RendererRequest> parseRendererRequest(std::string_view s) {
    if (s == "auto") return RendererRequest::Auto;
    if (s == "gpu") return RendererRequest::Gpu;
    if (s == "software") return RendererRequest::Software;
    return std::nullopt;
}

bool isSoftwareGl(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // The lambda takes unsigned char because std::tolower is undefined for negative values.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

bool gpuDevicePresent() {
    std::error_code ec;
    // With `ec`, a missing /dev/dri yields an empty range instead of throwing, so the NVIDIA nodes
    // are still tried.
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec)) {
        std::string name = e.path().filename().string();
        // rfind from position 0 tests the prefix only: "card0" matches, "by-path" does not.
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return std::filesystem::exists("/dev/nvidia0", ec) || std::filesystem::exists("/dev/nvidiactl", ec);
}

RendererPick pickBeforeGl(RendererRequest request, bool gpuDevice) {
    if (request == RendererRequest::Software) return {true, "asked for"};
    if (request == RendererRequest::Gpu) return {false, "asked for"};
    if (!gpuDevice) return {true, "no GPU found"};
    return {false, "a GPU device is present"};
}

RendererPick pickAfterGl(RendererRequest request, const std::string& driver, const std::string& glRenderer) {
    std::string what = driver + (glRenderer.empty() ? "" : ", " + glRenderer);
    if (request == RendererRequest::Gpu) return {false, "asked for: " + what};
    // An empty string matches no rasteriser name, so an unreadable renderer stays on the GPU.
    if (isSoftwareGl(glRenderer)) return {true, "OpenGL is " + glRenderer + ", a software rasteriser"};
    return {false, what};
}

}  // namespace engine
