#pragma once

class Malvor;

// Connects the application object to the render system (target
// vesklib_render, which links the renderer): the render system starts on
// the main window with the framework's interpreter factory, the output
// trapper's lock and VeskApp::sceneRendered as the scene callback; the
// renderer's texture conversion runs the loaded texture-conversion
// plug-ins; the about box gets the "d3d" page; the view commands come from
// the view parameters of the registered renderers; the scene document
// converts changed textures and re-reads changed shaders through the
// renderer; shutdown shuts the system down. Call it before VeskApp::run.
void installRenderSystemHooks();

// For a program that starts the render system itself: the renderer's
// texture conversion runs the loaded texture-conversion plug-ins (their
// registry is read at each conversion, so plug-ins may load later).
void installTexconvertPluginSource();
// The interpreter factory the render system takes: a new interpreter from
// createInterpreter, which the caller deletes.
Malvor* newRenderInterpreter();
