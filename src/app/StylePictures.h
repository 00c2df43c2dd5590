#pragma once

// Fusion draws every group box's frame from a picture it reads with
// QPixmap::load. A read that may guess the format first asks each image
// plugin whether it would take the file, which loads all of them and their
// libraries (over a megabyte) for one small PNG. Reading the picture
// ourselves, as PNG and nothing else, and leaving it in the pixmap cache
// where QPixmap::load looks spares that. When the cache misses (another Qt,
// an evicted entry) the style reads it as before: only memory is at stake.
void primeStylePictures();
