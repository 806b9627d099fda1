#pragma once

// The program's pictures by resource name (the decimal picture id, or a word such as "caution"):
// the icon of the desktop's icon theme that stands for each, drawn at the size the control shows
// it. Names that begin with "tarvel-" are icons of the program's own, installed with it in
// "<resources>/icons" (the theme is asked first, so a theme may replace them).
struct PictureName {
  const char* resource;
  const char* icon;
  int sizePx;
};

// The entry of a resource name; null when the table has none.
const PictureName* FindPictureName(const char* resource);

// Makes the desktop's icon theme the toolkit's picture source: the user's theme with the themes it
// inherits, then Adwaita, then hicolor, then the program's own icons. Pictures are drawn once and
// kept. Called once at start-up, before the first window.
void InstallIconThemePictures();
