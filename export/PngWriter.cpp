#include "export/PngWriter.h"

#include <libdeflate.h>
#include <zlib.h>

#include <QIODevice>
#include <QImage>
#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "export/WorkerPool.h"

namespace ramelo {

namespace {

// Up to this many bytes of filtered rows go through libdeflate in one piece; a larger picture
// is cut into strips of about kStripBytes each.
constexpr size_t kSingleStreamBytes = size_t(16) << 20;
constexpr size_t kStripBytes = size_t(4) << 20;
// Rows are converted from the picture's format this many pixels at a time, few enough that
// Qt converts them on the calling thread (ImageConversion.h).
constexpr int kConvertPixels = 1 << 16;

constexpr uint8_t kIend[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

constexpr uint8_t kFilterNone = 0;
constexpr uint8_t kFilterUp = 2;

struct Layout {
    int width = 0;
    int height = 0;
    bool opaque = true;
    int channels = 3;
    size_t rowBytes = 0;  // pixel bytes of one row, without the filter byte
    size_t filteredRowBytes() const { return rowBytes + 1; }
};

Layout layoutFor(int width, int height, bool opaque) {
    Layout l;
    l.width = width;
    l.height = height;
    l.opaque = opaque;
    l.channels = opaque ? 3 : 4;
    l.rowBytes = size_t(width) * size_t(l.channels);
    return l;
}

bool stripsFor(const Layout& l) {
    return l.filteredRowBytes() * size_t(l.height) > kSingleStreamBytes;
}

int stripRows(const Layout& l) {
    return int(std::clamp<size_t>(kStripBytes / l.filteredRowBytes(), 1, size_t(l.height)));
}

// The settings of a level: libdeflate's level for a picture in one piece; zlib's level,
// strategy and the rows' filter for one in strips. zlib's run-length strategy finds only runs
// of one byte, so it gets the filter "Up", which turns flat areas of any colour into runs of
// zeros; it was as fast as libdeflate's level 2 on a strip. zlib's higher levels find repeated
// pixels themselves and do best on unfiltered rows; the default takes level 8, the lowest that
// kept transparent pictures in strips no larger than Qt's writer made them (level 6 was 0.1 %
// larger on one, and as fast on tree pictures).
struct LevelSettings {
    int libdeflateLevel;
    int zlibLevel;
    int zlibStrategy;
    uint8_t stripFilter;
};

LevelSettings settingsFor(PngLevel level) {
    switch (level) {
        case PngLevel::Fast:
            return {2, 1, Z_RLE, kFilterUp};
        case PngLevel::Small:
            return {12, 9, Z_DEFAULT_STRATEGY, kFilterNone};
        case PngLevel::Default:
            break;
    }
    return {6, 8, Z_DEFAULT_STRATEGY, kFilterNone};
}

void putBigEndian(uint8_t* out, uint32_t v) {
    out[0] = uint8_t(v >> 24);
    out[1] = uint8_t(v >> 16);
    out[2] = uint8_t(v >> 8);
    out[3] = uint8_t(v);
}

// The bytes around a chunk's data: its length and type before it, its CRC after it.
struct ChunkFrame {
    std::array<uint8_t, 8> head;
    std::array<uint8_t, 4> tail;
};

ChunkFrame chunkFrame(const char type[4], const uint8_t* data, size_t size) {
    ChunkFrame f;
    putBigEndian(f.head.data(), uint32_t(size));
    std::memcpy(f.head.data() + 4, type, 4);
    uint32_t crc = libdeflate_crc32(0, type, 4);
    crc = libdeflate_crc32(crc, data, size);
    putBigEndian(f.tail.data(), crc);
    return f;
}

void appendChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    const ChunkFrame f = chunkFrame(type, data, size);
    out.insert(out.end(), f.head.begin(), f.head.end());
    out.insert(out.end(), data, data + size);
    out.insert(out.end(), f.tail.begin(), f.tail.end());
}

// The signature, IHDR and, where the picture has a resolution, pHYs.
std::vector<uint8_t> fileHead(const QImage& image, const Layout& l) {
    static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> out(signature, signature + 8);
    uint8_t ihdr[13];
    putBigEndian(ihdr, uint32_t(l.width));
    putBigEndian(ihdr + 4, uint32_t(l.height));
    ihdr[8] = 8;                         // bits a channel
    ihdr[9] = l.opaque ? 2 : 6;          // RGB or RGBA
    ihdr[10] = ihdr[11] = ihdr[12] = 0;  // deflate, adaptive filtering, not interlaced
    appendChunk(out, "IHDR", ihdr, sizeof ihdr);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0) {
        uint8_t phys[9];
        putBigEndian(phys, uint32_t(image.dotsPerMeterX()));
        putBigEndian(phys + 4, uint32_t(image.dotsPerMeterY()));
        phys[8] = 1;  // pixels per metre
        appendChunk(out, "pHYs", phys, sizeof phys);
    }
    return out;
}

// Rows [y, y + n) of `image` as a picture of their own, without a copy; an indexed picture's
// rows keep its colour table.
QImage rowsOf(const QImage& image, int y, int n) {
    QImage rows(image.constScanLine(y), image.width(), n, image.bytesPerLine(), image.format());
    if (image.colorCount() > 0) rows.setColorTable(image.colorTable());
    return rows;
}

bool writeAll(QIODevice& device, const uint8_t* data, size_t size) {
    return device.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size);
}

// Whether every pixel of rows [y0, y1) is opaque.
bool rowsOpaque(const QImage& image, int y0, int y1) {
    const int w = image.width();
    switch (image.format()) {
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBA8888:  // alpha is the fourth byte: the top one read as a word
        case QImage::Format_RGBA8888_Premultiplied: {
            static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
            for (int y = y0; y < y1; ++y) {
                const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
                uint32_t all = 0xFF000000u;
                for (int x = 0; x < w; ++x) all &= row[x];
                if (all < 0xFF000000u) return false;
            }
            return true;
        }
        default:
            break;
    }
    const int rows = std::max(1, kConvertPixels / w);
    for (int y = y0; y < y1; y += rows) {
        const int n = std::min(rows, y1 - y);
        const QImage piece = rowsOf(image, y, n).convertToFormat(QImage::Format_ARGB32);
        if (piece.isNull()) throw std::bad_alloc();
        if (!rowsOpaque(piece, 0, n)) return false;
    }
    return true;
}

bool pictureOpaque(const QImage& image, int threads) {
    if (!image.hasAlphaChannel()) return true;
    const int rowsPerPart = std::max(1, int(kStripBytes / 4 / size_t(image.width())));
    const int parts = (image.height() + rowsPerPart - 1) / rowsPerPart;
    std::atomic<bool> opaque{true};
    runInOrder(
        parts, threads, parts,
        [&](int p) {
            if (!opaque.load(std::memory_order_relaxed)) return;
            const int y0 = p * rowsPerPart;
            if (!rowsOpaque(image, y0, std::min(image.height(), y0 + rowsPerPart))) {
                opaque = false;
            }
        },
        [&](int) { return opaque.load(); });
    return opaque;
}

// Rows [y0, y0 + n) in the file's pixel format, row i at out + i * outStride.
void convertRows(const QImage& image, const Layout& l, int y0, int n, uint8_t* out,
                 size_t outStride) {
    const QImage::Format format = l.opaque ? QImage::Format_RGB888 : QImage::Format_RGBA8888;
    const int rows = std::max(1, kConvertPixels / l.width);
    for (int y = y0; y < y0 + n; y += rows) {
        const int m = std::min(rows, y0 + n - y);
        const QImage source = rowsOf(image, y, m);
        const QImage piece = image.format() == format ? source : source.convertToFormat(format);
        if (piece.isNull()) throw std::bad_alloc();
        for (int i = 0; i < m; ++i) {
            std::memcpy(out + size_t(y - y0 + i) * outStride, piece.constScanLine(i), l.rowBytes);
        }
    }
}

struct CompressorDeleter {
    void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One compressor a level and thread, kept: allocating one costs more than compressing a
// small picture.
libdeflate_compressor* compressorFor(int level) {
    thread_local std::array<std::unique_ptr<libdeflate_compressor, CompressorDeleter>, 13> kept;
    auto& c = kept[size_t(std::clamp(level, 0, 12))];
    if (!c) c.reset(libdeflate_alloc_compressor(level));
    if (!c) throw std::bad_alloc();
    return c.get();
}

// A buffer that grows to the largest size asked of it and is then used again.
class Scratch {
  public:
    uint8_t* take(size_t size) {
        if (size > size_) {
            data_.reset();
            data_ = std::make_unique_for_overwrite<uint8_t[]>(size);
            size_ = size;
        }
        return data_.get();
    }

  private:
    std::unique_ptr<uint8_t[]> data_;
    size_t size_ = 0;
};

// The whole picture in one zlib stream in one IDAT chunk.
bool writeSingle(const QImage& image, const Layout& l, const LevelSettings& s, QIODevice& device) {
    const size_t stride = l.filteredRowBytes();
    const size_t rawSize = stride * size_t(l.height);
    libdeflate_compressor* c = compressorFor(s.libdeflateLevel);
    const size_t bound = libdeflate_zlib_compress_bound(c, rawSize);
    // The rows and the packed stream in buffers the thread keeps: a batch writes picture after
    // picture of one size, and fresh buffers of some megabytes each time cost more in page
    // faults than the compression of a tree picture.
    thread_local Scratch rawKept, packedKept;
    uint8_t* raw = rawKept.take(rawSize);
    uint8_t* packed = packedKept.take(bound);
    for (int y = 0; y < l.height; ++y) raw[size_t(y) * stride] = kFilterNone;
    convertRows(image, l, 0, l.height, raw + 1, stride);
    const size_t size = libdeflate_zlib_compress(c, raw, rawSize, packed, bound);
    if (size == 0 || size > 0x7FFFFFFFu) return false;
    const std::vector<uint8_t> head = fileHead(image, l);
    const ChunkFrame f = chunkFrame("IDAT", packed, size);
    return writeAll(device, head.data(), head.size()) && writeAll(device, f.head.data(), 8) &&
           writeAll(device, packed, size) && writeAll(device, f.tail.data(), 4) &&
           writeAll(device, kIend, sizeof kIend);
}

// One strip: its rows filtered and deflated on their own, ended on a byte boundary (the
// last strip with the final block), with the Adler-32 of its filtered rows.
struct Strip {
    std::vector<uint8_t> packed;
    uint32_t adler = 1;
    size_t rawSize = 0;
};

void compressStrip(const QImage& image, const Layout& l, const LevelSettings& s, int y0, int n,
                   bool last, Strip& out) {
    z_stream z{};
    if (deflateInit2(&z, s.zlibLevel, Z_DEFLATED, -15, 9, s.zlibStrategy) != Z_OK) {
        throw std::bad_alloc();
    }
    const auto end = [&z] { deflateEnd(&z); };
    try {
        const int rows = std::max(1, kConvertPixels / l.width);
        const size_t stride = l.filteredRowBytes();
        // The row above the first: the filter looks at it, the strip does not hold it.
        const bool up = s.stripFilter == kFilterUp;
        std::vector<uint8_t> above(up ? l.rowBytes : 0, 0);
        if (up && y0 > 0) convertRows(image, l, y0 - 1, 1, above.data(), l.rowBytes);
        std::vector<uint8_t> pixels(l.rowBytes * size_t(rows));
        std::vector<uint8_t> filtered(stride * size_t(rows));
        out.rawSize = stride * size_t(n);
        out.adler = 1;
        // Room for the worst case, of which only what is written is ever touched; the strip
        // keeps a copy of just that.
        size_t room = deflateBound(&z, uLong(out.rawSize)) + 16;
        auto packed = std::make_unique_for_overwrite<uint8_t[]>(room);
        z.next_out = packed.get();
        z.avail_out = uInt(room);
        for (int y = y0; y < y0 + n; y += rows) {
            const int m = std::min(rows, y0 + n - y);
            convertRows(image, l, y, m, pixels.data(), l.rowBytes);
            for (int i = 0; i < m; ++i) {
                const uint8_t* cur = pixels.data() + size_t(i) * l.rowBytes;
                uint8_t* row = filtered.data() + size_t(i) * stride;
                row[0] = s.stripFilter;
                if (!up) {
                    std::memcpy(row + 1, cur, l.rowBytes);
                    continue;
                }
                const uint8_t* prior = i == 0 ? above.data() : cur - l.rowBytes;
                for (size_t x = 0; x < l.rowBytes; ++x) row[1 + x] = uint8_t(cur[x] - prior[x]);
            }
            if (up)
                std::memcpy(above.data(), pixels.data() + size_t(m - 1) * l.rowBytes, l.rowBytes);
            const size_t bytes = stride * size_t(m);
            out.adler = libdeflate_adler32(out.adler, filtered.data(), bytes);
            z.next_in = filtered.data();
            z.avail_in = uInt(bytes);
            const bool lastPiece = y + m == y0 + n;
            const int flush = !lastPiece ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
            for (;;) {
                if (z.avail_out == 0) {  // not within the bound, but zlib may ask all the same
                    auto larger = std::make_unique_for_overwrite<uint8_t[]>(room * 2);
                    std::memcpy(larger.get(), packed.get(), room);
                    packed = std::move(larger);
                    z.next_out = packed.get() + room;
                    z.avail_out = uInt(room);
                    room *= 2;
                }
                const int r = deflate(&z, flush);
                if (r == Z_STREAM_ERROR) throw std::bad_alloc();
                if (flush == Z_FINISH ? r == Z_STREAM_END : z.avail_in == 0 && z.avail_out > 0) {
                    break;
                }
            }
        }
        out.packed.assign(packed.get(), packed.get() + (room - z.avail_out));
    } catch (...) {
        end();
        throw;
    }
    end();
}

// The picture in strips on `threads` threads, each strip one IDAT chunk, written in order as
// the strips come.
bool writeStrips(const QImage& image, const Layout& l, const LevelSettings& s, int threads,
                 QIODevice& device) {
    const int rows = stripRows(l);
    const int count = (l.height + rows - 1) / rows;
    const int ahead = std::max(threads, 1) * 2;
    std::vector<Strip> pending(static_cast<size_t>(ahead));
    {
        const std::vector<uint8_t> head = fileHead(image, l);
        if (!writeAll(device, head.data(), head.size())) return false;
    }
    uint32_t adler = 1;
    bool ok = true;
    runInOrder(
        count, threads, ahead,
        [&](int i) {
            const int y0 = i * rows;
            compressStrip(image, l, s, y0, std::min(rows, l.height - y0), i + 1 == count,
                          pending[size_t(i % ahead)]);
        },
        [&](int i) {
            Strip& strip = pending[size_t(i % ahead)];
            adler = uint32_t(adler32_combine(adler, strip.adler, z_off_t(strip.rawSize)));
            std::vector<uint8_t> data;
            data.reserve(strip.packed.size() + 6);
            if (i == 0) {
                const uint8_t level = s.zlibLevel >= 7 ? 3 : s.zlibLevel >= 6 ? 2 : 0;
                uint16_t header = uint16_t(0x7800 | level << 6);
                header = uint16_t(header + (31 - header % 31) % 31);
                data.push_back(uint8_t(header >> 8));
                data.push_back(uint8_t(header));
            }
            data.insert(data.end(), strip.packed.begin(), strip.packed.end());
            if (i + 1 == count) {
                uint8_t tail[4];
                putBigEndian(tail, adler);
                data.insert(data.end(), tail, tail + 4);
            }
            std::vector<uint8_t>().swap(strip.packed);
            const ChunkFrame f = chunkFrame("IDAT", data.data(), data.size());
            ok = writeAll(device, f.head.data(), 8) && writeAll(device, data.data(), data.size()) &&
                 writeAll(device, f.tail.data(), 4);
            return ok;
        });
    return ok && writeAll(device, kIend, sizeof kIend);
}

}  // namespace

std::optional<PngLevel> pngLevelFor(const QString& name) {
    const QString n = name.trimmed().toLower();
    if (n == u"fast") return PngLevel::Fast;
    if (n == u"default") return PngLevel::Default;
    if (n == u"small") return PngLevel::Small;
    return std::nullopt;
}

bool pngUsesStrips(int width, int height, bool opaque) {
    return stripsFor(layoutFor(width, height, opaque));
}

bool writePng(const QImage& image, QIODevice& device, const PngOptions& options) {
    if (image.isNull()) return false;
    const int threads = options.threads > 0 ? options.threads : machineWorkers();
    const Layout l = layoutFor(image.width(), image.height(), pictureOpaque(image, threads));
    const LevelSettings s = settingsFor(options.level);
    return stripsFor(l) ? writeStrips(image, l, s, threads, device)
                        : writeSingle(image, l, s, device);
}

}  // namespace ramelo
