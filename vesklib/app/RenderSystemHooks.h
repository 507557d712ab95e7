#pragma once

// Connects the application object to the render system (target
// vesklib_render, which links the renderer): the render system starts on
// the main window with the application's interpreter factory, the output
// trapper's lock and VeskApp::sceneRendered as the scene callback; the
// about box gets the "d3d" page; the view commands come from the view
// parameters of the registered renderers; shutdown shuts the system down.
// Call it before VeskApp::run.
void installRenderSystemHooks();
