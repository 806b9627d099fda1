#include "app/shell/picture_names.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/files/path.h"
#include "core/system/main_bundle.h"
#include "gui/images/resource_image.h"
#include "platform/icontheme/icon_theme.h"

namespace {

constexpr int kToolbarPx = 32;
constexpr int kSmallPx = 16;
constexpr int kPlayerPx = 24;
constexpr int kMiniPlayerPx = 16;

constexpr PictureName kPictureNames[] = {
    // The player row of the standard view (play, stop, to start, rewind, fast-forward, to end) and
    // of the mini view: the program's own set, whose glyphs are all of one height and dark on the
    // light window (the themes' winding glyphs are half the height of their play glyph).
    {"407", "tarvel-player-play", kPlayerPx},
    {"408", "tarvel-player-stop", kPlayerPx},
    {"409", "tarvel-player-to-start", kPlayerPx},
    {"410", "tarvel-player-rewind", kPlayerPx},
    {"411", "tarvel-player-fast-forward", kPlayerPx},
    {"412", "tarvel-player-to-end", kPlayerPx},
    {"401", "tarvel-player-play", kMiniPlayerPx},
    {"402", "tarvel-player-stop", kMiniPlayerPx},
    {"403", "tarvel-player-to-start", kMiniPlayerPx},
    {"404", "tarvel-player-rewind", kMiniPlayerPx},
    {"405", "tarvel-player-fast-forward", kMiniPlayerPx},
    {"406", "tarvel-player-to-end", kMiniPlayerPx},
    // The mini view's show/hide button.
    {"425", "view-restore", kMiniPlayerPx},
    // The player window's buttons (to start, forward, to end, pause, play, rewind, stop).
    {"352", "media-skip-backward", kSmallPx},
    {"353", "media-seek-forward", kSmallPx},
    {"354", "media-skip-forward", kSmallPx},
    {"355", "media-playback-pause", kSmallPx},
    {"356", "media-playback-start", kSmallPx},
    {"357", "media-seek-backward", kSmallPx},
    {"358", "media-playback-stop", kSmallPx},
    // The video player's buttons (to start, back, forward, to end, pause, play).
    {"373", "media-skip-backward", kSmallPx},
    {"374", "media-seek-backward", kSmallPx},
    {"375", "media-seek-forward", kSmallPx},
    {"376", "media-skip-forward", kSmallPx},
    {"377", "media-playback-pause", kSmallPx},
    {"378", "media-playback-start", kSmallPx},
    // The volume control's ends.
    {"385", "audio-volume-low", kSmallPx},
    {"386", "audio-volume-high", kSmallPx},
    // The large toolbar.
    {"418", "view-refresh", kToolbarPx},
    {"416", "document-open", kToolbarPx},
    {"417", "document-open-recent", kToolbarPx},
    {"415", "audio-input-microphone", kToolbarPx},
    {"393", "mail-send", kToolbarPx},
    {"422", "object-select", kToolbarPx},
    {"389", "insert-text", kToolbarPx},
    {"424", "view-dual", kToolbarPx},
    {"433", "edit-clear-all", kToolbarPx},
    {"301", "preferences-system", kToolbarPx},
    {"302", "help-browser", kToolbarPx},
    {"324", "send-to", kToolbarPx},
    {"307", "view-app-grid", kToolbarPx},
    // The small toolbar above the list.
    {"391", "dialog-information", kSmallPx},
    {"303", "document-save-as", kSmallPx},
    {"419", "document-edit", kSmallPx},
    {"304", "edit-delete", kSmallPx},
    {"421", "mail-forward", kSmallPx},
    {"426", "document-revert", kSmallPx},
    {"420", "mail-attachment", kSmallPx},
    {"398", "tarvel-wordprocessor", kSmallPx},
    // The list's row pictures (sound, with attachments, video, video with attachments, load
    // error; 414 is also the window's icon) and its picture while empty.
    {"428", "audio-x-generic", kSmallPx},
    {"429", "mail-attachment", kSmallPx},
    {"430", "video-x-generic", kSmallPx},
    {"431", "video-x-generic", kSmallPx},
    {"414", "dialog-error", kSmallPx},
    {"390", "folder-music", 64},
    // The controller states in the status bar (off, working, not found, another device).
    {"325", "tarvel-pedal-disabled", kSmallPx},
    {"326", "tarvel-pedal-ok", kSmallPx},
    {"327", "tarvel-pedal-missing", kSmallPx},
    {"328", "tarvel-pedal-other", kSmallPx},
    // Dialogs: the progress window's default icon, the about box, the low-disk notice, the video
    // pane's undock link.
    {"300", "dialog-information", kToolbarPx},
    {"101", "tarvel", 64},
    {"caution", "dialog-warning", kSmallPx},
    {"432", "window-new", kToolbarPx},
    // The FTP explorer's toolbar, Up button and row icons.
    {"440", "document-save", kSmallPx},
    {"441", "document-open", kSmallPx},
    {"442", "view-refresh", kSmallPx},
    {"443", "folder-new", kSmallPx},
    {"444", "go-up", kSmallPx},
    {"445", "folder", kSmallPx},
    {"446", "text-x-generic", kSmallPx},
    // The Recover window's toolbar (play, recover, delete, find).
    {"450", "media-playback-start", kToolbarPx},
    {"451", "document-revert", kToolbarPx},
    {"452", "edit-delete", kToolbarPx},
    {"453", "edit-find", kToolbarPx},
};

std::unique_ptr<icontheme::IconTheme> g_theme;
std::mutex g_cacheMutex;
// The drawn pictures by icon name and size: resources that show the same icon at the same size
// share one drawing.
std::map<std::pair<std::string, int>, std::shared_ptr<const gfx::Image>>* g_cache = nullptr;

std::shared_ptr<const gfx::Image> ThemePicture(const char* resource) {
  const PictureName* entry = FindPictureName(resource);
  if (!entry || !g_theme)
    return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    const auto known = g_cache->find({entry->icon, entry->sizePx});
    if (known != g_cache->end())
      return known->second;
  }
  gfx::Image drawn = g_theme->LoadIcon(entry->icon, entry->sizePx);
  std::shared_ptr<const gfx::Image> picture;
  if (!drawn.IsEmpty())
    picture = std::make_shared<const gfx::Image>(std::move(drawn));
  std::lock_guard<std::mutex> lock(g_cacheMutex);
  (*g_cache)[{entry->icon, entry->sizePx}] = picture;
  return picture;
}

}  // namespace

const PictureName* FindPictureName(const char* resource) {
  if (!resource)
    return nullptr;
  for (const PictureName& entry : kPictureNames)
    if (std::strcmp(entry.resource, resource) == 0)
      return &entry;
  return nullptr;
}

void InstallIconThemePictures() {
  char resources[kPathSize];
  GetResourcesFolderPath(resources, sizeof(resources));
  std::vector<std::string> own;
  if (resources[0])
    own.push_back(std::string(resources) + "/icons");
  {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (!g_cache)
      g_cache = new std::map<std::pair<std::string, int>,
                             std::shared_ptr<const gfx::Image>>();  // lives on
    g_cache->clear();
  }
  g_theme = std::make_unique<icontheme::IconTheme>(
      std::vector<std::string>{icontheme::UserThemeName(), "Adwaita"},
      icontheme::StandardBaseFolders(), std::move(own));
  SetPictureSource(ThemePicture);
}
