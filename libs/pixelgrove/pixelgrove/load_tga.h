#pragma once
// Truevision TGA files: colour-mapped, true-colour and grey, plain or
// run-length coded, read without converting pixels; written as 8-bit
// colour-mapped (palettised images) or 32-bit true colour (all others).
class Image;
class Loader;
class Saver;

Image* loadTGA(Loader& loader);
// False for images wider or taller than 65535 or when the saver fails.
bool saveTGA(Image* image, Saver& saver);
