// SPDX-License-Identifier: GPL-3.0-or-later
// Packs a book folder into an EPUB file.
#ifndef GLIDEPATH_EPUB_H
#define GLIDEPATH_EPUB_H

#ifdef __cplusplus
extern "C" {
#endif

/// Packs the content of `folder` (UTF-8; a trailing "/" is allowed) into an
/// EPUB file at `file` (UTF-8): "mimetype" first and stored, then
/// META-INF/container.xml, then every other file. Links that lead outside the
/// folder are left out. The file appears only when it is complete; an
/// existing one is replaced. Returns 0 on success.
int HM_CreateEpubFromDir(const char* folder, const char* file);

#ifdef __cplusplus
}
#endif

#endif
