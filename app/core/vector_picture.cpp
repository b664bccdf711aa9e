#include "app/core/vector_picture.h"

#include "engine/poppler_globals.h"

#include <PDFDoc.h>
#include <Page.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <emf2svg.h>
#include <librsvg/rsvg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace app {

namespace {

// The most points a side of a vector picture may have: the largest page PDF allows.
constexpr double kLargestSide = 14400;

template <typename T, void (*Release)(T *)>
struct Releaser {
    void operator()(T *p) const
    {
        if (p)
            Release(p);
    }
};
void UnrefObject(RsvgHandle *handle) { g_object_unref(handle); }
using SvgHandle = std::unique_ptr<RsvgHandle, Releaser<RsvgHandle, UnrefObject>>;
using Surface = std::unique_ptr<cairo_surface_t, Releaser<cairo_surface_t, cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Releaser<cairo_t, cairo_destroy>>;

std::string TakeMessage(GError *error, const char *fallback)
{
    std::string message = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return message;
}

VectorOutcome Failed(std::string error)
{
    VectorOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

bool UsableSide(double side) { return std::isfinite(side) && side >= 1 && side <= kLargestSide; }

} // namespace

VectorOutcome SvgToPdf(std::string_view svg, const std::string &target)
{
    GError *error = nullptr;
    SvgHandle handle(rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg.data()), svg.size(), &error));
    if (!handle)
        return Failed("the SVG picture cannot be read: " + TakeMessage(error, "no picture"));
    // One SVG pixel to a point, as a raster picture's pixel is one.
    rsvg_handle_set_dpi(handle.get(), 72);
    gdouble width = 0, height = 0;
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle.get(), &width, &height)) {
        // No width and height of its own: the view box gives the size.
        RsvgRectangle viewBox{};
        gboolean hasWidth = false, hasHeight = false, hasViewBox = false;
        RsvgLength w{}, h{};
        rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &w, &hasHeight, &h, &hasViewBox, &viewBox);
        if (hasViewBox) {
            width = viewBox.width;
            height = viewBox.height;
        }
    }
    if (!UsableSide(width) || !UsableSide(height))
        return Failed("the SVG picture has no usable size (" + std::to_string(width) + " x " +
                      std::to_string(height) + ")");
    Surface surface(cairo_pdf_surface_create(target.c_str(), width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Failed("the converted picture cannot be written");
    Context cairo(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, width, height};
    const bool drawn = rsvg_handle_render_document(handle.get(), cairo.get(), &viewport, &error);
    cairo.reset();
    cairo_surface_finish(surface.get());
    if (!drawn)
        return Failed("the SVG picture cannot be drawn: " + TakeMessage(error, "unknown error"));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return Failed("the converted picture cannot be written");
    VectorOutcome outcome;
    outcome.size = PageSize{width, height};
    return outcome;
}

platform::Result<std::string> EmfToSvg(std::string_view emf)
{
    generatorOptions options{};
    // No prefix on the elements: with one, the library loses the prefix's copy on every call.
    static char noPrefix[] = "";
    options.nameSpace = noPrefix;
    options.verbose = false;
    options.emfplus = true;
    options.svgDelimiter = true;
    // 0: the picture's own size.
    options.imgWidth = 0;
    options.imgHeight = 0;
    std::string input(emf);
    char *out = nullptr;
    std::size_t length = 0;
    const int converted = emf2svg(input.data(), input.size(), &out, &length, &options);
    std::unique_ptr<char, decltype(&std::free)> owned(out, &std::free);
    if (!converted || !out || length == 0) {
        return platform::Fail(platform::ErrorKind::Unsupported, "the EMF picture cannot be read");
    }
    return std::string(out, length);
}

platform::Result<std::string> WmfToSvg(std::string_view wmf)
{
    const platform::Error unreadable{platform::ErrorKind::Unsupported, "the WMF picture cannot be read"};
    wmfAPI *api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None || !api)
        return unreadable;
    // Everything libwmf hands out is its own and freed with the API.
    std::unique_ptr<wmfAPI, void (*)(wmfAPI *)> owned(api, [](wmfAPI *a) { wmf_api_destroy(a); });
    std::string input(wmf);
    wmfD_Rect box{};
    if (wmf_mem_open(api, reinterpret_cast<unsigned char *>(input.data()), static_cast<long>(input.size())) !=
            wmf_E_None ||
        wmf_scan(api, 0, &box) != wmf_E_None)
        return unreadable;
    unsigned int width = 0, height = 0;
    if (wmf_display_size(api, &width, &height, 72, 72) != wmf_E_None || width == 0 || height == 0)
        return unreadable;
    wmf_svg_t *device = WMF_SVG_GetData(api);
    device->out = wmf_stream_create(api, nullptr);
    device->Description = const_cast<char *>("");
    device->bbox = box;
    device->width = width;
    device->height = height;
    if (!device->out || wmf_play(api, 0, &box) != wmf_E_None)
        return unreadable;
    char *memory = nullptr;
    unsigned long length = 0;
    wmf_stream_destroy(api, device->out, &memory, &length);
    if (!memory || length == 0)
        return unreadable;
    std::string svg(memory, length);
    // The device writes its root element without the SVG namespace, which librsvg needs.
    const std::size_t root = svg.find("<svg ");
    if (root != std::string::npos && svg.find("xmlns=\"http://www.w3.org/2000/svg\"") == std::string::npos)
        svg.insert(root + 4, " xmlns=\"http://www.w3.org/2000/svg\"");
    return svg;
}

VectorOutcome PdfPageSize(const std::string &pdf, int page)
{
    engine::PopplerGlobalsScope globals;
    auto doc = std::make_unique<PDFDoc>(std::make_unique<GooString>(pdf.c_str()));
    if (!doc->isOk()) {
        if (doc->getErrorCode() == errEncrypted)
            return Failed("the PDF file needs a password");
        return Failed("the PDF file cannot be read");
    }
    if (page < 1 || page > doc->getNumPages())
        return Failed("the PDF file has no page " + std::to_string(page) + " (it has " +
                      std::to_string(doc->getNumPages()) + ")");
    Page *p = doc->getPage(page);
    const PDFRectangle *box = p ? p->getCropBox() : nullptr;
    if (!box)
        return Failed("page " + std::to_string(page) + " of the PDF file cannot be read");
    const int rotation = ((p->getRotate() % 360) + 360) % 360;
    const bool turned = rotation == 90 || rotation == 270;
    PageSize size{box->x2 - box->x1, box->y2 - box->y1};
    if (turned)
        size = {size.height, size.width};
    if (!UsableSide(size.width) || !UsableSide(size.height))
        return Failed("page " + std::to_string(page) + " of the PDF file has no usable size");
    VectorOutcome outcome;
    outcome.size = size;
    return outcome;
}

} // namespace app
