// Entry points the render system calls in renderer subsystems that are not
// built yet. Each does nothing until its subsystem replaces it.
#pragma once

void initShaderSystem();
void destroyShaderRegistries();
void unbindShaderCombo();
void unbindStreamFormat();
// Binds no vertex streams and no index buffer.
void unbindAllStreams();
void createDrawPrimBuffers();
void destroyDrawPrimBuffers();
void initDebugFont();
void destroyDebugFont();
void registerVeskTexChunkFactory();
void removeAllRenderers();
