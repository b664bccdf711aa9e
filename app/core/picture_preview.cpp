/*
 * Draws one vector picture into straight RGBA pixels, shrunk to fit a side limit.
 * RenderVectorPreview reads the file, picks a format by extension and then by content, and hands
 * over to one of two renderers. EMF and WMF data is first converted to SVG and goes to RenderSvg,
 * while RenderPdf opens the file again by its path. Both renderers scale through Shrink, copy the
 * library's bitmap into a PreviewPicture along with the unscaled size, and answer nullopt when
 * drawing fails.
 */
#include "app/core/picture_preview.h"

#include "app/core/magick_image_converter.h"
#include "app/core/vector_picture.h"
#include "engine/poppler_globals.h"
#include "platform/opened_file.h"

#include <PDFDoc.h>
#include <SplashOutputDev.h>
#include <cairo.h>
#include <librsvg/rsvg.h>
#include <splash/SplashBitmap.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

// The size comes from the open descriptor, so the limit is tested on the very file that is read. A
// file over kMaxPictureBytes gives nullopt, an empty one an empty string.
std::optional<std::string> ReadPicture(const std::filesystem::path &file)
{
    const int fd = platform::OpenRegularFileForReading(file);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    std::optional<std::string> bytes;
    if (::fstat(fd, &st) == 0 && st.st_size <= kMaxPictureBytes) {
        std::string data(static_cast<std::size_t>(st.st_size), '\0');
        std::size_t got = 0;
        // read may deliver fewer bytes than asked or be interrupted by a signal, hence the loop.
        // End of file or an error ends it early, and the resize below then drops the unfilled
        // tail.
        while (got < data.size()) {
            const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        data.resize(got);
        bytes = std::move(data);
    }
    ::close(fd);
    return bytes;
}

// Never enlarges: 200 x 100 with a limit of 50 gives 50 / 200 = 0.25, while 40 x 20 gives 1.0.
double Shrink(double width, double height, int largestSide)
{
    const double side = std::max(width, height);
    return side > largestSide ? largestSide / side : 1.0;
}

std::optional<PreviewPicture> RenderSvg(const std::string &svg, int largestSide)
{
    GError *error = nullptr;
    RsvgHandle *handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg.data()), svg.size(), &error);
    if (error)
        g_error_free(error);
    if (!handle)
        return std::nullopt;
    std::unique_ptr<RsvgHandle, void (*)(RsvgHandle *)> owned(handle, [](RsvgHandle *h) { g_object_unref(h); });
    // Has to precede the size query: at 72 dpi a length of one inch becomes 72 pixels, which makes
    // a pixel equal to a point.
    rsvg_handle_set_dpi(handle, 72);
    gdouble width = 0, height = 0;
    // The negated comparison also refuses NaN, which a plain "< 1" would let through.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height) || !(width >= 1 && height >= 1))
        return std::nullopt;
    const double scale = Shrink(width, height, largestSide);
    // A 1000 x 2 picture limited to 100 has scale 0.1 and height 0.2, which truncates to 0; max
    // keeps one pixel.
    const int w = std::max(1, static_cast<int>(width * scale)), h = std::max(1, static_cast<int>(height * scale));
    std::unique_ptr<cairo_surface_t, void (*)(cairo_surface_t *)> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h), cairo_surface_destroy);
    std::unique_ptr<cairo_t, void (*)(cairo_t *)> cairo(cairo_create(surface.get()), cairo_destroy);
    const RsvgRectangle viewport{0, 0, static_cast<double>(w), static_cast<double>(h)};
    // error is still null here, as GLib requires: it is set only on failure, and a failed load has
    // returned above.
    const bool drawn = rsvg_handle_render_document(handle, cairo.get(), &viewport, &error);
    if (error)
        g_error_free(error);
    if (!drawn)
        return std::nullopt;
    // Pending drawing must reach the surface's memory before the pixels are read directly.
    cairo_surface_flush(surface.get());
    PreviewPicture picture{w, h, std::vector<unsigned char>(std::size_t(w) * std::size_t(h) * 4),
                           static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height))};
    const unsigned char *data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Native-endian 32-bit ARGB, premultiplied.
            std::uint32_t pixel = 0;
            std::memcpy(&pixel, data + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4, 4);
            const unsigned a = pixel >> 24;
            unsigned char *out = &picture.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            for (int c = 0; c < 3; ++c) {
                const unsigned value = (pixel >> (16 - 8 * c)) & 0xFF;
                // Undoes the premultiplication: alpha 128 with a stored 64 gives 64 * 255 / 128 =
                // 127. Alpha 0 has no colour left to recover and would divide by zero.
                out[c] = static_cast<unsigned char>(a ? std::min(255u, value * 255 / a) : 0);
            }
            out[3] = static_cast<unsigned char>(a);
        }
    }
    return picture;
}

std::optional<PreviewPicture> RenderPdf(const std::filesystem::path &file, int page, int largestSide)
{
    const VectorOutcome size = PdfPageSize(file.string(), page);
    if (!size.size)
        return std::nullopt;
    // Declared before doc and output, so it is destroyed after both.
    engine::PopplerGlobalsScope globals;
    PDFDoc doc(std::make_unique<GooString>(file.c_str()));
    if (!doc.isOk())
        return std::nullopt;
    // 72 dpi is one pixel a point; a 1440 x 720 page limited to 720 is drawn at 36 dpi.
    const double dpi = 72 * Shrink(size.size->width, size.size->height, largestSide);
    SplashColor paper{255, 255, 255};
    SplashOutputDev output(splashModeRGB8, 4, false, paper);
    output.startDoc(&doc);
    // No extra rotation, and the crop box instead of the media box.
    doc.displayPage(&output, page, dpi, dpi, 0, false, true, false);
    SplashBitmap *bitmap = output.getBitmap();
    if (!bitmap || bitmap->getWidth() < 1 || bitmap->getHeight() < 1)
        return std::nullopt;
    const int w = bitmap->getWidth(), h = bitmap->getHeight();
    PreviewPicture picture{w, h, std::vector<unsigned char>(std::size_t(w) * std::size_t(h) * 4),
                           static_cast<int>(std::lround(size.size->width)),
                           static_cast<int>(std::lround(size.size->height))};
    const unsigned char *alpha = bitmap->getAlphaPtr();
    for (int y = 0; y < h; ++y) {
        // Colour rows are padded to a multiple of 4 bytes (5 pixels take 16 bytes, not 15), so
        // they are stepped by row size; the alpha plane has exactly w bytes a row.
        const unsigned char *row = bitmap->getDataPtr() + std::size_t(y) * std::size_t(bitmap->getRowSize());
        for (int x = 0; x < w; ++x) {
            unsigned char *out = &picture.rgba[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
            std::memcpy(out, row + std::size_t(x) * 3, 3);
            out[3] = alpha ? alpha[std::size_t(y) * std::size_t(w) + std::size_t(x)] : 255;
        }
    }
    return picture;
}

} // namespace

std::optional<PreviewPicture> RenderVectorPreview(const std::filesystem::path &file, int page, int largestSide)
{
    const PictureFormat named = FormatForExtension(file);
    // PDF files pass through here too, although RenderPdf does not use the bytes, so the size
    // limit holds for them as well.
    const auto bytes = ReadPicture(file);
    if (!bytes)
        return std::nullopt;
    const PictureFormat content = FormatForContent(std::string_view(*bytes).substr(0, 64));
    // The extension wins; the content decides only when the extension names none of the formats
    // handled here. The first match returns its result even when drawing failed, without trying
    // the other.
    for (PictureFormat format : {named, content}) {
        if (format == PictureFormat::Pdf)
            return RenderPdf(file, std::max(page, 1), largestSide);
        if (format == PictureFormat::Svg)
            return RenderSvg(*bytes, largestSide);
        if (format == PictureFormat::Emf || format == PictureFormat::Wmf) {
            const auto svg = format == PictureFormat::Emf ? EmfToSvg(*bytes) : WmfToSvg(*bytes);
            if (svg)
                return RenderSvg(*svg, largestSide);
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace app
