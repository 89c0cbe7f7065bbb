// The one font table: the font names documents carry ("ＭＳ Ｐゴシック", "ＭＳ 明朝", …) and the
// installed families that draw them (Noto CJK, IPA fonts behind). Every QFont made from a
// document font name goes through here, on screen, in images and on printers alike.
#pragma once

#include <QStringList>

#include <string_view>

namespace kesta::ui {

// The font families to use for a document font name (CP932), best first. Names are compared
// after compatibility folding (full-width letters and spaces) and without regard to case:
// "ＭＳ Ｐゴシック" / "MS PGothic" -> Noto Sans CJK JP, "ＭＳ ゴシック" / "MS Gothic" -> Noto Sans
// Mono CJK JP, "ＭＳ 明朝", "ＭＳ Ｐ明朝" / "MS Mincho", "MS PMincho" -> Noto Serif CJK JP, each
// with IPA fonts behind. Other names containing 明朝 or Mincho get the serif families, names
// containing ゴシック or Gothic (and the empty name) the sans ones; any other name is kept, with
// the sans families behind it for the Japanese characters.
QStringList fontFamiliesFor(std::string_view cp932Name);

} // namespace kesta::ui
