// Which of SDL's renderers draws the window. A GPU draws through its own driver; where
// the only OpenGL is a software rasteriser, SDL's software renderer writing straight to
// the window (through X shared memory) costs a fraction of the CPU of software GL.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace engine {

enum class RendererRequest { Auto, Gpu, Software };

// "auto", "gpu" or "software"; nullopt for anything else.
std::optional<RendererRequest> parseRendererRequest(std::string_view s);

// Whether an OpenGL renderer string names a software rasteriser (llvmpipe, softpipe,
// swrast).
bool isSoftwareGl(std::string_view glRenderer);

// Whether the machine has a device node through which a GPU can be reached: a DRM render
// or card node, or the proprietary NVIDIA one. Without one, any OpenGL is software.
bool gpuDevicePresent();

struct RendererPick {
    bool software = true;
    std::string reason;  // for the start-up line
};

// The first step: with no GPU device (or software asked for) the software renderer, with
// no need to load OpenGL at all; otherwise try the GPU.
RendererPick pickBeforeGl(RendererRequest request, bool gpuDevice);
// The second, once an accelerated renderer is made: `glRenderer` is its OpenGL renderer
// string (empty when it could not be read, or the renderer is not OpenGL).
RendererPick pickAfterGl(RendererRequest request, const std::string& driver, const std::string& glRenderer);

}  // namespace engine
