// trephine-anatomy: builds the head model's meshes from the MRI templates.
//   trephine-anatomy --templates DIR --out FILE.glb
#include <chrono>
#include <cstdio>
#include <string>

#include "tools/anatomy/head.h"

using namespace trephine::anatomy;

// Turns the command line into one output file: the template folder goes to BuildHead, whose parts
// are counted, listed and then passed to WriteGlb. The exit code is 2 for a bad or incomplete
// command line, 1 for an exception while building or writing, and 0 on success.
int main(int argc, char** argv) {
    std::string templates, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Checking i + 1 keeps ++i inside argv: a final "--out" with no value falls through to the
        // usage message. A repeated option replaces the earlier value.
        if (a == "--templates" && i + 1 < argc)
            templates = argv[++i];
        else if (a == "--out" && i + 1 < argc)
            out = argv[++i];
        else {
            std::fprintf(stderr, "usage: trephine-anatomy --templates DIR --out FILE.glb\n");
            return 2;
        }
    }
    if (templates.empty() || out.empty()) {
        std::fprintf(stderr, "usage: trephine-anatomy --templates DIR --out FILE.glb\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    try {
        auto parts = BuildHead(TemplateFiles::In(templates), [&](const std::string& stage) {
            std::printf("anatomy [%5.1fs] %s\n", elapsed(), stage.c_str());
            // Flushed so the stage shows before its work starts, even when stdout is a buffered
            // pipe.
            std::fflush(stdout);
        });
        size_t triangles = 0;
        for (const Part& p : parts) {
            std::printf("anatomy          %-26s %7zu triangles\n", p.name.c_str(),
                        p.mesh.Triangles());
            triangles += p.mesh.Triangles();
        }
        std::printf("anatomy [%5.1fs] writing %s (%zu parts, %zu triangles)\n", elapsed(),
                    out.c_str(), parts.size(), triangles);
        WriteGlb(out, parts);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "trephine-anatomy: %s\n", e.what());
        return 1;
    }
    std::printf("anatomy [%5.1fs] done\n", elapsed());
    return 0;
}
