// EngineFiles: the engine's work with files and painters: image files in, the latest image
// painted or saved, template values saved.
//
// Every function throws EngineError (or ImageError for a file that is not a readable image)
// with a message naming the file; a file is written atomically (QSaveFile) or not at all.
// Needs a Qt application object for images; GUI thread only, like the engine.
#pragma once

#include <string>

#include "engine/base/EngineTypes.h"
#include "engine/image/GrayImage.h"

class QPainter;

namespace lumo::engine {

// An image file at dpi (100 to 2000, or 0 to take it from the file).
GrayImage loadImageFile(const std::string& fileName, int dpi);

// Paints image scaled into the rectangle, keeping its proportions and centred; nothing for an
// empty image or rectangle. painter may not be null.
void drawImageInto(QPainter* painter, const GrayImage& image, int x, int y, int width, int height);

enum class ImageFileFormat { Bitmap, Jpeg };

void saveImageFile(const GrayImage& image, const std::string& fileName, ImageFileFormat format);

// Writes the bytes; answers their count.
int saveTemplateFile(const std::string& fileName, const TemplateValue& templateValue);

}  // namespace lumo::engine
