/*
 * Assembles an HTML page from the render system's device and caps and the parsed /proc texts. It
 * lists the adapter name, shader versions, texture, physical and virtual memory, head count and
 * processors. All printf-style appending goes through appendFormat.
 */
#include "veskrender/CapabilitiesPage.h"

#include "veskrender/RenderSystem.h"
#include "veskrender/SystemInfo.h"

#include "Core/Printf.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

namespace {

void appendFormat(std::string& out, const char* format, ...)
{
    // A copy of the argument list measures the length first, since a va_list is used up once
    // walked. The buffer gets one more byte for the terminator, and nothing is appended when the
    // length is zero or negative.
    va_list arguments;
    va_start(arguments, format);
    va_list measure;
    va_copy(measure, arguments);
    const int length = Core::vsprintf(nullptr, format, measure);
    va_end(measure);
    if (length > 0) {
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        Core::vsnprintf(buffer.data(), static_cast<int>(buffer.size()), format, arguments);
        out.append(buffer.data(), static_cast<size_t>(length));
    }
    va_end(arguments);
}

// Kibibytes rounded up to mebibytes.
int megabytes(uint64_t bytes)
{
    // Bytes below a kibibyte are dropped first: 1,572,864 bytes is 1536 KiB, and (1536 + 1023) >>
    // 10 gives 2.
    return static_cast<int>(((bytes >> 10) + 1023) >> 10);
}

} // namespace

std::string capabilitiesPage()
{
    if (!renderSystem.device || !renderSystem.direct3d)
        return {};
    return capabilitiesPage(readSystemFile("/proc/cpuinfo"), readSystemFile("/proc/meminfo"));
}

std::string capabilitiesPage(std::string_view cpuinfo, std::string_view meminfo)
{
    RenderSystem& rs = renderSystem;
    if (!rs.device || !rs.direct3d)
        return {};
    std::string page;

    D3DADAPTER_IDENTIFIER9 identifier = {};
    rs.direct3d->GetAdapterIdentifier(0, 0, &identifier);
    // Forces a terminator so %s stops inside the array.
    identifier.Description[sizeof(identifier.Description) - 1] = '\0';
    appendFormat(page, "<h2>%s</h2>", identifier.Description);

    const DWORD vs = rs.caps.VertexShaderVersion;
    const DWORD ps = rs.caps.PixelShaderVersion;
    // Major version in bits 8 to 15, minor in bits 0 to 7: 0x0300 prints 3.0.
    appendFormat(page, "Vertex shader %d.%d<br>", static_cast<int>((vs >> 8) & 0xFF), static_cast<int>(vs & 0xFF));
    appendFormat(page, "Pixel shader %d.%d<br>", static_cast<int>((ps >> 8) & 0xFF), static_cast<int>(ps & 0xFF));
    page += "<br>";

    const MemoryStatus memory = parseMemoryStatus(meminfo);
    appendFormat(page, "Texture memory: %d meg<br>", megabytes(rs.device->GetAvailableTextureMem()));
    appendFormat(page, "Physical memory: %d meg (%d free)<br>", megabytes(memory.totalPhysical),
                 megabytes(memory.availablePhysical));
    appendFormat(page, "Virtual memory: %d meg (%d free)<br>", megabytes(memory.totalVirtual),
                 megabytes(memory.availableVirtual));
    page += "<br>";

    appendFormat(page, "Heads: %d<br>", static_cast<int>(rs.caps.NumberOfAdaptersInGroup));
    page += "<br>";

    const std::vector<ProcessorInfo> processors = parseProcessors(cpuinfo);
    for (size_t n = 0; n < processors.size(); ++n)
        appendFormat(page, "CPU %d: %s (%d mhz)<br>", static_cast<int>(n), processors[n].name.c_str(),
                     processors[n].mhz);
    return page;
}
