// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/pictures/jpeg_eighth.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/pictures/jpeg_codec.h"

namespace pictures {

namespace {

constexpr int kMaxComponents = 3;
constexpr int kLookahead = 9;  // bits a table lookup decodes at once
constexpr int kSkipBits = 14;  // bits one lookup passes over, several codes at a time
constexpr int kEndOfBlock = 0x80;

// One Huffman table, in the canonical form of the JPEG standard (annex C),
// with a lookup of the codes up to kLookahead bits long.
struct HuffmanTable {
  bool defined = false;
  std::array<uint8_t, 256> symbols{};
  std::array<int32_t, 17> max_code{};  // largest code of each length, -1 if none
  std::array<int32_t, 17> offset{};    // symbols index minus the first code of each length
  // Code length << 8 | symbol, for codes up to kLookahead bits; 0 if longer.
  std::array<uint16_t, 1 << kLookahead> fast{};
  // For AC tables: what the coefficients whose codes and values lie
  // wholly in the next kSkipBits bits do, as bits << 8 | kEndOfBlock if
  // they end with the end-of-block code | advance: the bits they take and
  // how far they move the coefficient index before that code. 0 when not
  // even one fits. Passing several coefficients per lookup is what makes
  // this faster than decoding them.
  std::vector<uint16_t> skip;

  bool Build(const uint8_t counts[16], const uint8_t* values, int total) {
    std::copy(values, values + total, symbols.begin());
    int code = 0;
    int index = 0;
    fast.fill(0);
    for (int length = 1; length <= 16; ++length) {
      offset[length] = index - code;
      for (int i = 0; i < counts[length - 1]; ++i, ++index, ++code) {
        if (code >= (1 << length)) return false;  // more codes than the length holds
        if (length <= kLookahead) {
          const int shift = kLookahead - length;
          for (int fill = 0; fill < 1 << shift; ++fill) {
            fast[(code << shift) | fill] = static_cast<uint16_t>(length << 8 | symbols[index]);
          }
        }
      }
      max_code[length] = counts[length - 1] != 0 ? code - 1 : -1;
      code <<= 1;
    }
    skip.clear();
    defined = true;
    return true;
  }

  /// Makes `skip`, once the table is known to serve AC coefficients of the
  /// scan (a file may define tables any number of times).
  void BuildSkip() {
    if (!skip.empty()) return;
    skip.assign(1u << kSkipBits, 0);
    for (uint32_t window = 0; window < skip.size(); ++window) {
      int used = 0;
      int advance = 0;
      int end = 0;
      for (;;) {
        int symbol = 0;
        const int length = CodeAt(window, used, &symbol);
        const int bits = length + (symbol & 15);
        if (length == 0 || used + bits > kSkipBits) break;
        used += bits;
        if (symbol == 0x00) {
          end = kEndOfBlock;
          break;
        }
        advance += symbol == 0xF0 ? 16 : (symbol >> 4) + 1;
        if (advance >= 63) break;
      }
      if (used > 0) skip[window] = static_cast<uint16_t>(used << 8 | end | advance);
    }
  }

 private:
  // The symbol whose code starts `used` bits into `window` (kSkipBits wide)
  // and ends inside it: its code length, or 0.
  int CodeAt(uint32_t window, int used, int* symbol) const {
    for (int length = 1; used + length <= kSkipBits; ++length) {
      const int32_t code =
          static_cast<int32_t>((window >> (kSkipBits - used - length)) & ((1u << length) - 1));
      if (code <= max_code[length]) {
        const int index = offset[length] + code;
        if (index < 0 || index > 255) return 0;
        *symbol = symbols[index];
        return length;
      }
    }
    return 0;
  }
};

// The entropy-coded data as a stream of bits: stuffed zero bytes removed,
// zeros fed past a marker or the end. Reading into the zeros means the data
// is damaged or cut short. Every member is inline, so that the state stays
// in registers through the block loop.
class BitReader {
 public:
  BitReader(const uint8_t* data, const uint8_t* end) : next_(data), end_(end) {}

  /// Tops the buffer up to at least 57 bits.
  void Fill() {
    while (count_ <= 56) {
      uint64_t byte = 0;
      if (next_ < end_ && *next_ != 0xFF) {
        byte = *next_++;
      } else if (next_ + 1 < end_ && next_[1] == 0x00) {
        byte = 0xFF;  // a stuffed byte
        next_ += 2;
      } else {
        ++zeros_fed_;  // a marker or the end: the marker stays for Restart
      }
      bits_ |= byte << (56 - count_);
      count_ += 8;
    }
  }

  uint32_t Peek(int n) const { return static_cast<uint32_t>(bits_ >> (64 - n)); }
  void Drop(int n) {
    bits_ <<= n;
    count_ -= n;
  }
  int count() const { return count_; }

  /// A signed value of `n` bits (annex F, EXTEND).
  int Value(int n) {
    if (n == 0) return 0;
    const int raw = static_cast<int>(Peek(n));
    Drop(n);
    return raw < (1 << (n - 1)) ? raw - (1 << n) + 1 : raw;
  }

  /// Whether every bit read so far came from the data.
  bool Intact() const { return count_ >= zeros_fed_ * 8; }

  /// Skips the padding bits of the last byte and the restart marker
  /// `number` (0 to 7) that must follow them.
  bool Restart(int number) {
    // More than a byte's padding left means the interval did not decode as
    // it was coded.
    if (!Intact() || count_ - zeros_fed_ * 8 >= 8) return false;
    if (next_ + 1 >= end_ || next_[0] != 0xFF || next_[1] != 0xD0 + number) return false;
    next_ += 2;
    bits_ = 0;
    count_ = 0;
    zeros_fed_ = 0;
    return true;
  }

 private:
  const uint8_t* next_;
  const uint8_t* end_;
  uint64_t bits_ = 0;
  int count_ = 0;
  int zeros_fed_ = 0;
};

// A code longer than the lookup, from the next 16 bits: its length and
// symbol, or false. Takes no reader, so that the reader never leaves
// registers for it.
bool DecodeLongCode(const HuffmanTable& table, uint32_t code16, int* length, int* symbol) {
  for (int bits = kLookahead + 1; bits <= 16; ++bits) {
    const int32_t code = static_cast<int32_t>(code16 >> (16 - bits));
    if (code <= table.max_code[bits]) {
      const int index = table.offset[bits] + code;
      if (index < 0 || index > 255) return false;
      *length = bits;
      *symbol = table.symbols[index];
      return true;
    }
  }
  return false;
}

// Needs 16 bits in the reader.
inline bool DecodeSymbol(BitReader& bits, const HuffmanTable& table, int* symbol) {
  const uint16_t entry = table.fast[bits.Peek(kLookahead)];
  if (entry != 0) {
    bits.Drop(entry >> 8);
    *symbol = entry & 0xFF;
    return true;
  }
  int length = 0;
  if (!DecodeLongCode(table, bits.Peek(16), &length, symbol)) return false;
  bits.Drop(length);
  return true;
}

// Passes over a block's 63 AC coefficients.
inline bool SkipCoefficients(BitReader& bits, const HuffmanTable& table) {
  for (int k = 1; k < 64;) {
    if (bits.count() < 32) bits.Fill();
    const uint16_t entry = table.skip[bits.Peek(kSkipBits)];
    const int advance = entry & 0x7F;
    // Past the last coefficient the bits are the next block's: one code at
    // a time there, as for codes too long for the lookup.
    if ((entry & kEndOfBlock) != 0 && k + advance < 64) {
      bits.Drop(entry >> 8);
      break;
    }
    if (entry != 0 && (entry & kEndOfBlock) == 0 && k + advance <= 64) {
      bits.Drop(entry >> 8);
      k += advance;
      continue;
    }
    int symbol = 0;
    if (!DecodeSymbol(bits, table, &symbol)) return false;
    const int run = symbol >> 4;
    const int value_bits = symbol & 15;
    if (value_bits != 0) {
      bits.Drop(value_bits);
      k += run + 1;
    } else if (run == 15) {
      k += 16;
    } else {
      break;
    }
  }
  return true;
}

struct Component {
  int id = 0;
  int h = 1;
  int v = 1;
  int quant = 0;
  const HuffmanTable* dc = nullptr;
  const HuffmanTable* ac = nullptr;
  int blocks_across = 0;       // of its plane, padded to whole MCUs
  std::vector<uint8_t> plane;  // one sample per block
};

// libjpeg's YCbCr to RGB conversion, to the bit (jdcolor.c, jdmerge.c).
class ColourTables {
 public:
  ColourTables() {
    constexpr int kScale = 16;
    constexpr int64_t kHalf = int64_t{1} << (kScale - 1);
    auto fix = [](double x) { return static_cast<int64_t>(x * (1 << kScale) + 0.5); };
    for (int i = 0; i < 256; ++i) {
      const int64_t x = i - 128;
      cr_r_[i] = static_cast<int>((fix(1.40200) * x + kHalf) >> kScale);
      cb_b_[i] = static_cast<int>((fix(1.77200) * x + kHalf) >> kScale);
      cr_g_[i] = -fix(0.71414) * x;
      cb_g_[i] = -fix(0.34414) * x + kHalf;
    }
  }

  void ToRgb(int y, int cb, int cr, uint8_t* rgb) const {
    rgb[0] = Clamp(y + cr_r_[cr]);
    rgb[1] = Clamp(y + static_cast<int>((cb_g_[cb] + cr_g_[cr]) >> 16));
    rgb[2] = Clamp(y + cb_b_[cb]);
  }

 private:
  static uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

  int cr_r_[256];
  int cb_b_[256];
  int64_t cr_g_[256];
  int64_t cb_g_[256];
};

uint16_t Big16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

class EighthDecoder {
 public:
  bool Decode(const uint8_t* data, size_t size, RgbImage* image) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    size_t pos = 2;
    for (;;) {
      if (pos + 4 > size || data[pos] != 0xFF) return false;
      const uint8_t marker = data[pos + 1];
      if (marker == 0xFF) {
        ++pos;
        continue;
      }
      const size_t length = Big16(data + pos + 2);
      if (length < 2 || pos + 2 + length > size) return false;
      const uint8_t* body = data + pos + 4;
      const size_t body_size = length - 2;
      pos += 2 + length;
      bool known = true;
      switch (marker) {
        case 0xC0:  // baseline
        case 0xC1:  // extended sequential, Huffman
          known = ReadFrame(body, body_size);
          break;
        case 0xC4:
          known = ReadHuffmanTables(body, body_size);
          break;
        case 0xDB:
          known = ReadQuantTables(body, body_size);
          break;
        case 0xDD:
          known = body_size >= 2;
          if (known) restart_interval_ = Big16(body);
          break;
        case 0xEE:  // Adobe: its colour transform may say RGB
          known = false;
          break;
        case 0xDA:
          return ReadScan(body, body_size) && DecodeScan(data + pos, data + size) && Convert(image);
        default:
          // Other frame types (progressive, arithmetic, lossless) are
          // libjpeg's; application data and comments are skipped.
          known = !(marker >= 0xC2 && marker <= 0xCF) && marker != 0xDC;
      }
      if (!known) return false;
    }
  }

 private:
  bool ReadFrame(const uint8_t* body, size_t size) {
    if (frame_read_ || size < 6 || body[0] != 8) return false;
    height_ = Big16(body + 1);
    width_ = Big16(body + 3);
    const int count = body[5];
    if (width_ == 0 || height_ == 0 || (count != 1 && count != 3) ||
        size < 6 + 3 * static_cast<size_t>(count)) {
      return false;
    }
    if (static_cast<uint64_t>(width_) * height_ > kMaxJpegPixels) return false;
    components_.resize(count);
    for (int i = 0; i < count; ++i) {
      Component& component = components_[i];
      component.id = body[6 + 3 * i];
      component.h = body[7 + 3 * i] >> 4;
      component.v = body[7 + 3 * i] & 15;
      component.quant = body[8 + 3 * i];
      if (component.h < 1 || component.h > 4 || component.v < 1 || component.v > 4 ||
          component.quant > 3) {
        return false;
      }
      max_h_ = std::max(max_h_, component.h);
      max_v_ = std::max(max_v_, component.v);
    }
    // Components named R, G and B hold RGB, not YCbCr.
    if (count == 3 && components_[0].id == 'R' && components_[1].id == 'G' &&
        components_[2].id == 'B') {
      return false;
    }
    frame_read_ = true;
    return true;
  }

  bool ReadHuffmanTables(const uint8_t* body, size_t size) {
    size_t at = 0;
    while (at < size) {
      if (at + 17 > size) return false;
      const int kind = body[at] >> 4;
      const int slot = body[at] & 15;
      if (kind > 1 || slot > 3) return false;
      const uint8_t* counts = body + at + 1;
      int total = 0;
      for (int i = 0; i < 16; ++i) total += counts[i];
      if (total > 256 || at + 17 + total > size) return false;
      if (!tables_[kind][slot].Build(counts, body + at + 17, total)) return false;
      at += 17 + total;
    }
    return true;
  }

  bool ReadQuantTables(const uint8_t* body, size_t size) {
    size_t at = 0;
    while (at < size) {
      const int precision = body[at] >> 4;
      const int slot = body[at] & 15;
      const size_t table_size = precision == 0 ? 64 : 128;
      if (precision > 1 || slot > 3 || at + 1 + table_size > size) return false;
      // Only the first value, the DC coefficient's, is needed.
      dc_quant_[slot] = precision == 0 ? body[at + 1] : Big16(body + at + 1);
      quant_defined_[slot] = true;
      at += 1 + table_size;
    }
    return true;
  }

  bool ReadScan(const uint8_t* body, size_t size) {
    if (!frame_read_ || size < 1) return false;
    const size_t count = body[0];
    // One scan holding every component; spectral selection 0..63.
    if (count != components_.size() || size < 1 + 2 * count + 3) return false;
    if (body[1 + 2 * count] != 0 || body[2 + 2 * count] != 63 || body[3 + 2 * count] != 0) {
      return false;
    }
    for (size_t i = 0; i < count; ++i) {
      Component& component = components_[i];
      if (body[1 + 2 * i] != component.id || !quant_defined_[component.quant]) return false;
      const int dc = body[2 + 2 * i] >> 4;
      const int ac = body[2 + 2 * i] & 15;
      if (dc > 3 || ac > 3 || !tables_[0][dc].defined || !tables_[1][ac].defined) return false;
      tables_[1][ac].BuildSkip();
      component.dc = &tables_[0][dc];
      component.ac = &tables_[1][ac];
    }
    return true;
  }

  bool DecodeScan(const uint8_t* data, const uint8_t* end) {
    // A single component is coded block by block, without MCUs of several.
    const bool single = components_.size() == 1;
    if (single) components_[0].h = components_[0].v = max_h_ = max_v_ = 1;
    const int mcus_across = (width_ + 8 * max_h_ - 1) / (8 * max_h_);
    const int mcus_down = (height_ + 8 * max_v_ - 1) / (8 * max_v_);
    for (Component& component : components_) {
      component.blocks_across = mcus_across * component.h;
      component.plane.assign(static_cast<size_t>(component.blocks_across) * mcus_down * component.v,
                             0);
    }
    BitReader bits(data, end);
    int predictions[kMaxComponents] = {0, 0, 0};
    int until_restart = restart_interval_;
    int next_restart = 0;
    for (int mcu_y = 0; mcu_y < mcus_down; ++mcu_y) {
      for (int mcu_x = 0; mcu_x < mcus_across; ++mcu_x) {
        if (restart_interval_ != 0) {
          if (until_restart == 0) {
            if (!bits.Restart(next_restart)) return false;
            next_restart = (next_restart + 1) & 7;
            std::fill(std::begin(predictions), std::end(predictions), 0);
            until_restart = restart_interval_;
          }
          --until_restart;
        }
        for (size_t c = 0; c < components_.size(); ++c) {
          Component& component = components_[c];
          const int quant = dc_quant_[component.quant];
          for (int by = 0; by < component.v; ++by) {
            for (int bx = 0; bx < component.h; ++bx) {
              bits.Fill();
              int magnitude = 0;
              if (!DecodeSymbol(bits, *component.dc, &magnitude) || magnitude > 16) return false;
              predictions[c] += bits.Value(magnitude);
              if (!SkipCoefficients(bits, *component.ac)) return false;
              // libjpeg's one-pixel inverse transform: (DC * q + 4) / 8 + 128.
              const int sample = ((predictions[c] * quant + 4) >> 3) + 128;
              const size_t x = static_cast<size_t>(mcu_x) * component.h + bx;
              const size_t y = static_cast<size_t>(mcu_y) * component.v + by;
              component.plane[y * component.blocks_across + x] =
                  static_cast<uint8_t>(std::clamp(sample, 0, 255));
            }
          }
        }
      }
    }
    return bits.Intact();
  }

  bool Convert(RgbImage* image) const {
    const int width = (width_ + 7) / 8;
    const int height = (height_ + 7) / 8;
    RgbImage result(width, height);
    static const ColourTables colours;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = result.row(y);
      for (int x = 0; x < width; ++x) {
        uint8_t samples[kMaxComponents];
        for (size_t c = 0; c < components_.size(); ++c) {
          const Component& component = components_[c];
          const size_t sx = static_cast<size_t>(x) * component.h / max_h_;
          const size_t sy = static_cast<size_t>(y) * component.v / max_v_;
          samples[c] = component.plane[sy * component.blocks_across + sx];
        }
        if (components_.size() == 1) {
          std::fill_n(row + x * 3, 3, samples[0]);
        } else {
          colours.ToRgb(samples[0], samples[1], samples[2], row + x * 3);
        }
      }
    }
    *image = std::move(result);
    return true;
  }

  bool frame_read_ = false;
  int width_ = 0;
  int height_ = 0;
  int max_h_ = 1;
  int max_v_ = 1;
  int restart_interval_ = 0;
  std::vector<Component> components_;
  HuffmanTable tables_[2][4];
  int dc_quant_[4] = {0, 0, 0, 0};
  bool quant_defined_[4] = {false, false, false, false};
};

}  // namespace

bool DecodeJpegEighth(const uint8_t* data, size_t size, RgbImage* image) {
  EighthDecoder decoder;
  return decoder.Decode(data, size, image);
}

}  // namespace pictures
