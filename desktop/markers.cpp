// Drawing the AR markers with cairo, and the `trephine markers` command.
#include "desktop/markers.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <vector>

#include <cairo-pdf.h>
#include <cairo.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include "desktop/cli.h"
#include "desktop/marker_synthesis.h"
#include "engine/ar/reference_library.h"
#include "engine/core/engine.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/resources/resources.h"
#include "engine/scene/scene.h"
#include "scenes/models/head_model.h"

namespace trephine {

namespace {

// Draws printable tracking markers from a library of names and physical widths, and writes them as
// PNG files, PDF pages or a demonstration video. The drawing routine works in fractions of the
// side it is given and restarts its random generator from the marker's name, so the small
// reference picture and the full-size print show the same pattern. It places a 3D head, flattened
// beforehand into depth-sorted triangles, over a random texture and border. The video path does no
// drawing: it loads the library's stored picture and has it rendered at a series of poses.
// Failures travel up as false with a message, and the command turns them into exit codes.
constexpr double kDpi = 300;
constexpr double kPointsPerMetre = 72 / 0.0254;
constexpr int kReferencePixels = 480;  // the reference pictures the tracker learns

// One visible face after projection: x and y in model units with y up, not yet scaled to the page.
// The shade, from 0.3 to 1, multiplies the colour only when the face is drawn.
struct Triangle {
    double x[3], y[3];
    double depth;
    double shade;
    Color color;
};

// The head model as seen from `yaw` degrees about its vertical axis (orthographic), its
// triangles sorted back to front and shaded by a light over the viewer's shoulder.
std::vector<Triangle> HeadTriangles(float yaw) {
    // The triangles are copied out by value, so the list stays usable after the engine and scene
    // built here are gone.
    std::vector<Triangle> out;
    Engine engine;
    SceneObject* root = CreateObject("MarkerHead");
    models::BuildHeadModel(root, models::FlapPieces::Hidden);
    Quaternion view = Quaternion::Euler(0, yaw, 0);
    // The head stays put and its points are turned by the inverse of the view, so afterwards x and
    // y are the picture plane and z is the distance away from the viewer.
    Quaternion toView = Quaternion::Inverse(view);
    const Vector3 light = Vector3{-0.4f, 0.6f, -0.7f}.normalized();
    for (MeshRenderer* renderer : root->GetComponentsInChildren<MeshRenderer>(false)) {
        const Mesh* mesh = renderer->mesh();
        if (!renderer->enabled() || !mesh) continue;
        auto material = renderer->sharedMaterial();
        Color color = material ? material->color() : Color::white();
        // The faces are painted opaque later, so a transparent part would hide what lies behind
        // it.
        if (material && material->isTransparent()) continue;
        Matrix4x4 m = renderer->transform().localToWorldMatrix();
        const auto& v = mesh->vertices();
        const auto& t = mesh->triangles();
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            Vector3 p[3];
            for (int k = 0; k < 3; ++k) p[k] = toView * m.MultiplyPoint3x4(v[t[i + k]]);
            Vector3 n = Vector3::Cross(p[1] - p[0], p[2] - p[0]);
            // Slivers have no reliable normal to normalise. Right-angled edges 0.001 long give
            // 1e-12 and stay; edges 0.0001 long give 1e-16 and are dropped.
            if (n.sqrMagnitude() < 1e-14f) continue;
            n = n.normalized();
            if (n.z > 0) continue;  // facing away (clockwise fronts, looking along +z)
            Triangle tri;
            for (int k = 0; k < 3; ++k) {
                tri.x[k] = p[k].x;
                tri.y[k] = p[k].y;
            }
            tri.depth = (p[0].z + p[1].z + p[2].z) / 3;
            // A face turned away from the light keeps 0.3, so no visible side goes black; one
            // facing it squarely reaches 1.0.
            tri.shade = 0.3 + 0.7 * std::max(0.0f, Vector3::Dot(n, light));
            tri.color = color;
            out.push_back(tri);
        }
    }
    // There is no depth buffer in cairo: nearer faces must be painted later to cover farther ones,
    // hence the greatest mean depth first.
    std::sort(out.begin(), out.end(),
              [](const Triangle& a, const Triangle& b) { return a.depth > b.depth; });
    return out;
}

// The texture, the border and the head's yaw all follow from this number. Changing how it is
// computed changes the markers, and prints already made would no longer match newly drawn
// references.
std::uint32_t Seed(const std::string& name) {
    return static_cast<std::uint32_t>(std::hash<std::string>{}(name)&0xffffffffu);
}

// The marker on a square of `size` units: a seeded texture of small shapes under a frame of
// uneven blocks (so it has no symmetry), the head in the middle, the title above and the label
// below.
void DrawMarker(cairo_t* cr, const ReferenceImage& image, double size) {
    // Lengths are fractions of the size and the generator starts afresh on each call, which keeps
    // the pattern the same at 480 pixels and on a PDF page. Adding, removing or reordering a draw
    // shifts every random value after it.
    std::mt19937 rng(Seed(image.name));
    std::uniform_real_distribution<double> u(0, 1);
    cairo_set_source_rgb(cr, 0.96, 0.95, 0.92);
    // Paint ignores the caller's translation and fills the whole surface, so on a PDF page the
    // margin takes this colour too.
    cairo_paint(cr);
    for (int i = 0; i < 900; ++i) {
        // Radii run from 0.4% to 2.2% of the side: about 2 to 10.6 pixels on a 480-pixel
        // reference.
        double x = u(rng) * size, y = u(rng) * size, r = (0.004 + 0.018 * u(rng)) * size;
        double g = 0.15 + 0.7 * u(rng);
        cairo_set_source_rgb(cr, g * (0.7 + 0.3 * u(rng)), g * 0.8, g * (0.6 + 0.4 * u(rng)));
        if (i % 3 == 0) {
            cairo_rectangle(cr, x, y, r * 1.6, r * 0.9);
        } else {
            cairo_move_to(cr, x, y);
            cairo_line_to(cr, x + r * (u(rng) - 0.2) * 2, y + r * 1.5);
            cairo_line_to(cr, x - r * 1.2, y + r * u(rng) * 2);
            cairo_close_path(cr);
        }
        cairo_fill(cr);
    }
    // The frame: blocks of uneven length, dark and light.
    const double band = 0.05 * size;
    // The sides run clockwise from the top left: top rightwards, right downwards, bottom
    // leftwards, left upwards. At a corner the later side paints over the earlier one.
    for (int side = 0; side < 4; ++side) {
        double at = 0;
        while (at < size) {
            double len = (0.03 + 0.09 * u(rng)) * size;
            bool dark = u(rng) < 0.6;
            cairo_set_source_rgb(cr, dark ? 0.08 : 0.85, dark ? 0.1 : 0.6, dark ? 0.14 : 0.2);
            // The last block is cut at the corner. With a side of 100, at 95 and a length of 8, it
            // is drawn 5 long; the position then moves to 103 and ends the loop.
            double l = std::min(len, size - at);
            switch (side) {
                case 0:
                    cairo_rectangle(cr, at, 0, l, band);
                    break;
                case 1:
                    cairo_rectangle(cr, size - band, at, band, l);
                    break;
                case 2:
                    cairo_rectangle(cr, size - at - l, size - band, l, band);
                    break;
                default:
                    cairo_rectangle(cr, 0, size - at - l, band, l);
                    break;
            }
            cairo_fill(cr);
            at += len;
        }
    }
    // The head, in a light panel.
    const double panel = 0.62 * size, px = (size - panel) / 2, py = 0.19 * size;
    cairo_set_source_rgb(cr, 0.12, 0.16, 0.22);
    cairo_rectangle(cr, px, py, panel, panel);
    cairo_fill(cr);
    float yaw = static_cast<float>(Seed(image.name) % 360);
    std::vector<Triangle> tris = HeadTriangles(yaw);
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const Triangle& t : tris)
        for (int k = 0; k < 3; ++k) {
            minX = std::min(minX, t.x[k]);
            maxX = std::max(maxX, t.x[k]);
            minY = std::min(minY, t.y[k]);
            maxY = std::max(maxY, t.y[k]);
        }
    // The larger extent decides, so the head keeps its proportions and fits in 90% of the panel.
    // With a side of 100 the panel is 62; a head 0.2 wide and 0.25 high gets a scale of 55.8 /
    // 0.25 = 223.2 and is drawn 44.6 by 55.8.
    double scale = 0.9 * panel / std::max(maxX - minX, maxY - minY);
    double cx = px + panel / 2, cy = py + panel / 2;
    for (const Triangle& t : tris) {
        cairo_set_source_rgb(cr, t.color.r * t.shade, t.color.g * t.shade, t.color.b * t.shade);
        for (int k = 0; k < 3; ++k) {
            double x = cx + (t.x[k] - (minX + maxX) / 2) * scale;
            // Subtracted because cairo's y runs down while the model's runs up.
            double y = cy - (t.y[k] - (minY + maxY) / 2) * scale;
            if (k == 0)
                cairo_move_to(cr, x, y);
            else
                cairo_line_to(cr, x, y);
        }
        cairo_close_path(cr);
        // The path is kept for a hairline stroke in the same colour, which closes the antialiasing
        // seams that would otherwise show between neighbouring triangles.
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, scale * 0.0004);
        cairo_stroke(cr);
    }
    // Title and label.
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 0.07 * size);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, image.name.c_str(), &extents);
    // Text width grows in proportion to the font size. On a side of 1000, a title 1050 wide at
    // size 70 is set at 70 * 840 / 1050 = 56.
    if (extents.x_advance > 0.84 * size)  // long names shrink to the width inside the frame
        cairo_set_font_size(cr, 0.07 * size * 0.84 * size / extents.x_advance);
    cairo_set_source_rgb(cr, 0.1, 0.1, 0.12);
    cairo_move_to(cr, 0.08 * size, 0.15 * size);
    cairo_show_text(cr, image.name.c_str());
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_ITALIC, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 0.04 * size);
    cairo_move_to(cr, 0.08 * size, 0.88 * size);
    // Rounded to whole centimetres for the reader only: 0.148 m prints as 15 cm, while the
    // drawing's real size comes from the caller.
    std::string label = "Trephine AR marker - print at " +
                        std::to_string(static_cast<int>(std::lround(image.widthMeters * 100))) +
                        " cm wide";
    cairo_show_text(cr, label.c_str());
}

}  // namespace

namespace desktop {

// Cairo hands back an object in an error state rather than null, so a surface that could not be
// created is reported by the status of the write at the end.
static bool WritePng(const ReferenceImage& image, int pixels, const std::string& path,
                     std::string* error) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pixels, pixels);
    cairo_t* cr = cairo_create(surface);
    DrawMarker(cr, image, pixels);
    cairo_destroy(cr);
    cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_UNIQUE_ID, nullptr, 0, nullptr, nullptr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error) *error = path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

// Looks the name up by exact match and draws the first entry that has it, at the pixel size asked
// for instead of one derived from the physical width.
bool WriteMarkerPng(const std::string& name, int pixels, const std::string& path,
                    std::string* error) {
    auto library = LoadReferenceLibrary(error);
    if (!library) return false;
    for (const ReferenceImage& image : *library)
        if (image.name == name) return WritePng(image, pixels, path, error);
    if (error) *error = "no marker named \"" + name + "\" in the library";
    return false;
}

}  // namespace desktop

// A video of a marker (the library's first, the aneurysm marker, unless one is named) on a table
// seen by a hand-held camera that sways about it: the camera back-end can be tried with it
// (--ar-video) without a camera.
static bool WriteDemoVideo(const std::string& path, const std::string& marker, std::string* error) {
    auto library = LoadReferenceLibrary(error);
    if (!library || library->empty()) return false;
    // Points into the library, which therefore has to stay alive until the video is done.
    const ReferenceImage* chosen = &library->front();
    if (!marker.empty()) {
        chosen = nullptr;
        for (const ReferenceImage& r : *library)
            if (r.name == marker) chosen = &r;
        if (!chosen) {
            if (error) *error = "no marker named \"" + marker + "\" in the library";
            return false;
        }
    }
    const ReferenceImage& image = *chosen;
    cv::Mat picture = cv::imread(Resources::Resolve(image.picture).value_or(""));
    if (picture.empty()) {
        if (error) *error = image.picture + ": not a picture";
        return false;
    }
    // The intrinsics, the rendered frames and the video writer must all agree on this size; the
    // numbers in the field-of-view call repeat it and have to change with it.
    const cv::Size size{1280, 720};
    desktop::MarkerSynthesizer synth(picture, image.widthMeters,
                                     desktop::CameraIntrinsics::FromFieldOfView(60, 1280, 720),
                                     size);
    cv::VideoWriter video(path, cv::VideoWriter::fourcc('M', 'J', 'P', 'G'), 30, size);
    if (!video.isOpened()) {
        if (error) *error = path + ": cannot be written";
        return false;
    }
    constexpr int kFrames = 150;
    // 150 frames at 30 per second make 5 seconds. The time never reaches 1, where the pose would
    // equal that of frame 0, so the video loops without a repeated frame.
    for (int i = 0; i < kFrames; ++i) {
        double t = static_cast<double>(i) / kFrames;
        desktop::MarkerShot shot;
        // From above the marker to a view across the table, and back.
        shot.distance = 0.5 + 0.05 * std::sin(t * 2 * CV_PI);
        // Starts at 20 degrees, reaches 40 at frame 75 and returns to 20.
        shot.tilt = 20 + 20 * (0.5 - 0.5 * std::cos(t * 2 * CV_PI));
        shot.turn = 12 * std::sin(t * 2 * CV_PI);
        shot.offsetY = 0.05;  // the marker a little below the middle, as a table is
        shot.noise = 3;
        shot.blur = 0.6;
        video.write(synth.Render(shot));
    }
    return true;
}

// `trephine markers --out DIR [--references]`: the print files, or (with --references) the
// small reference pictures of the library.
int RunMarkers(const Options& options) {
    std::string error;
    if (!ApplyEnvironment(options, &error)) {
        std::cerr << error << "\n";
        return 2;
    }
    auto library = LoadReferenceLibrary(&error);
    if (!library) {
        std::cerr << error << "\n";
        return 1;
    }
    if (!options.demoVideo.empty()) {
        if (!WriteDemoVideo(options.demoVideo, options.demoMarker, &error)) {
            std::cerr << error << "\n";
            return 1;
        }
        std::cout << options.demoVideo << "\n";
    }
    // The video is handled before this, so it can be asked for without an output directory.
    if (options.out.empty()) return 0;
    std::error_code ec;
    std::filesystem::create_directories(options.out, ec);
    if (ec) {
        std::cerr << options.out << ": " << ec.message() << "\n";
        return 1;
    }
    namespace fs = std::filesystem;
    const std::string pdfPath = (fs::path(options.out) / "markers.pdf").string();
    // The initial page size is only a placeholder: the loop sets the size for each marker before
    // drawing it.
    cairo_surface_t* pdf = cairo_pdf_surface_create(pdfPath.c_str(), 595, 842);
    for (const ReferenceImage& image : *library) {
        std::string file = fs::path(image.picture).filename().string();
        // A print 0.15 m wide comes to 0.15 / 0.0254 * 300 = 1772 pixels.
        int pixels = options.markerReferences
                         ? kReferencePixels
                         : static_cast<int>(std::lround(image.widthMeters / 0.0254 * kDpi));
        std::string png = (fs::path(options.out) / (file + ".png")).string();
        if (!desktop::WritePng(image, pixels, png, &error)) {
            std::cerr << error << "\n";
            cairo_surface_destroy(pdf);
            return 1;
        }
        std::cout << png << " (" << pixels << " px)\n";
        // One page per marker, at its physical size (points), with a margin for the cut.
        double side = image.widthMeters * kPointsPerMetre;
        double page = side + 2 * 36;
        // The size has to be set before anything is drawn on the page. A new context per page also
        // starts without the previous translation, which would otherwise add up.
        cairo_pdf_surface_set_size(pdf, page, page);
        cairo_t* cr = cairo_create(pdf);
        cairo_translate(cr, 36, 36);
        DrawMarker(cr, image, side);
        cairo_show_page(cr);
        cairo_destroy(cr);
    }
    // Finishing flushes the document to disk, so write errors may appear only now; the status is
    // read after it and before the surface is released.
    cairo_surface_finish(pdf);
    cairo_status_t status = cairo_surface_status(pdf);
    cairo_surface_destroy(pdf);
    if (status != CAIRO_STATUS_SUCCESS) {
        std::cerr << pdfPath << ": " << cairo_status_to_string(status) << "\n";
        return 1;
    }
    if (!options.markerReferences) std::cout << pdfPath << "\n";
    return 0;
}

}  // namespace trephine
