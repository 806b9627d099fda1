/*
 * Forwards the main window's requests to the manager, filling in empty fields and loading a
 * picture where an id asks for one.
 */
#include "gui/notifications/user_notifications.h"

#include "gui/images/resource_image.h"

void LUserNotifications::Send(const std::string& text,
                              const std::string& title,
                              int imageId,
                              double timeoutSeconds) {
  std::shared_ptr<const gfx::Image> image;
  // Ids below 1 mean no picture, so the pointer stays null.
  if (imageId >= 1)
    image = LoadResourceImageId(imageId);
  manager.SendNotification(text, title, "", image, timeoutSeconds);
}

void LUserNotifications::SendText(const std::string& text) {
  manager.SendNotification(text, "", "", nullptr, kTextTimeoutSeconds);
}

void LUserNotifications::Remove() {
  manager.RemoveNotification();
}
