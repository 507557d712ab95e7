// The "d3d" about page: adapter, shader versions, memory and processors as HTML.
#pragma once

#include <string>
#include <string_view>

// Empty before the render system has a device.
std::string capabilitiesPage();
// The same with the machine's description given as /proc texts.
std::string capabilitiesPage(std::string_view cpuinfo, std::string_view meminfo);
