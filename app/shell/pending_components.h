#pragma once

// Components that the program carries in its resources ("<resources>/resources/components") are
// installed into the user's components folder at start, and the installed ones are made usable by
// every user. Main thread, before the event loop.

// For each entry of the resources' components folder, by its title (the name without folder and
// extension): "arm64" is skipped; a title ending in 'a' or 'i' loses that letter (per-architecture
// builds; the rest is the component's name); an entry whose component is installed already, or an
// empty or unreadable folder, is skipped; a folder is installed as a component folder, a ".zip"
// file (any case) as a component archive, any other file as a component file. Each failure stays
// with its entry. Nothing when the resources have no such folder.
void InstallPendingComponents();

// When the user's components folder exists: folders and files with an execute bit get mode 0755,
// other files 0644, the folder itself and everything below it (links are left alone).
void OpenComponentsFolderPermissions();
