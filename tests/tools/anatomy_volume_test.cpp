// The anatomy asset program's reading of NIfTI volumes: where a structure of the scan lands in
// head space for the orientations scans come in, and the errors for files it cannot use.
#include <gtest/gtest.h>
#include <nifti2_io.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/anatomy/fields.h"
#include "tools/anatomy/head.h"
#include "tools/anatomy/surfaces.h"
#include "tools/anatomy/volume.h"

namespace fs = std::filesystem;
using namespace trephine::anatomy;

namespace {

struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("trephine_anatomy_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// A 3-D float scan of n³ voxels whose voxel-to-RAS map is `affine`, bright (100) within
// `radius` mm of the RAS point `blob`, written as NIfTI-1 with that map as its sform or qform.
void WriteBlobScan(const std::string& file, int n, const Affine& affine,
                   const std::array<double, 3>& blob, double radius, bool asQform) {
    int64_t dims[8] = {3, n, n, n, 1, 1, 1, 1};
    nifti_image* image = nifti_make_new_nim(dims, DT_FLOAT32, 1);
    ASSERT_NE(image, nullptr);
    float* data = static_cast<float*>(image->data);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                auto p = affine.Apply(i, j, k);
                double d = std::sqrt(std::pow(p[0] - blob[0], 2) + std::pow(p[1] - blob[1], 2) +
                                     std::pow(p[2] - blob[2], 2));
                data[(size_t(k) * n + j) * n + i] = d < radius ? 100.0f : 0.0f;
            }
    nifti_dmat44 m{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = affine.m[r][c];
    m.m[3][3] = 1;
    if (asQform) {
        image->qform_code = NIFTI_XFORM_SCANNER_ANAT;
        image->sform_code = 0;
        nifti_dmat44_to_quatern(m, &image->quatern_b, &image->quatern_c, &image->quatern_d,
                                &image->qoffset_x, &image->qoffset_y, &image->qoffset_z, &image->dx,
                                &image->dy, &image->dz, &image->qfac);
        image->pixdim[0] = image->qfac;
    } else {
        image->sform_code = NIFTI_XFORM_MNI_152;
        image->sto_xyz = m;
    }
    image->nifti_type = NIFTI_FTYPE_NIFTI1_1;
    ASSERT_EQ(nifti_set_filenames(image, file.c_str(), 0, 1), 0);
    nifti_image_write(image);
    nifti_image_free(image);
}

Affine MakeAffine(std::array<std::array<double, 4>, 3> rows) {
    Affine a;
    a.m = rows;
    return a;
}

}  // namespace

// A bright blob right, anterior and superior of the origin comes out at +x, +z and +y of head
// space, in metres, whichever way the scan's voxels run; its surface faces outwards.
TEST(AnatomyVolume, ScanStructuresLandAtTheirHeadSpacePlaces) {
    const std::array<double, 3> blob{9, 6, 4};  // RAS mm: right, anterior, superior
    struct Case {
        const char* name;
        Affine affine;
        bool qform;
    } cases[] = {
        {"ras_sform", MakeAffine({{{1, 0, 0, -20}, {0, 1, 0, -20}, {0, 0, 1, -20}}}), false},
        // i runs to the left and j to the back (the radiological storage order).
        {"lps_sform", MakeAffine({{{-1, 0, 0, 20}, {0, -1, 0, 20}, {0, 0, 1, -20}}}), false},
        // 0.5 mm voxels, i superior, j right, k anterior.
        {"permuted_fine_sform", MakeAffine({{{0, 0.5, 0, -5}, {0, 0, 0.5, -5}, {0.5, 0, 0, -5}}}),
         false},
        {"lps_qform", MakeAffine({{{-1, 0, 0, 20}, {0, -1, 0, 20}, {0, 0, 1, -20}}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = (dir.path / "blob.nii.gz").string();
        WriteBlobScan(file, 41, c.affine, blob, 4.0, c.qform);
        Volume scan = ReadVolume(file);
        HeadFrame frame;  // head space's origin at the scan's RAS origin
        TriMesh mesh = MeshField(OuterIsoField(scan, 50.0f, true), frame, {.minPieceVolume = 1e-9});
        ASSERT_FALSE(mesh.Empty());
        Vec3 lo, hi;
        Bounds(mesh, lo, hi);
        const float expected[3] = {0.009f, 0.004f, 0.006f};  // x right, y superior, z anterior
        for (int a = 0; a < 3; ++a) {
            EXPECT_NEAR((lo[a] + hi[a]) / 2, expected[a], 0.0006f) << "axis " << a;
            EXPECT_NEAR(hi[a] - lo[a], 0.008f, 0.0015f) << "axis " << a;
        }
        EXPECT_GT(SignedVolume(mesh), 0.0) << "faces wind inwards";
    }
}

// The file's scaling is applied (a zero slope meaning none).
TEST(AnatomyVolume, AppliesTheFileScaling) {
    TempDir dir;
    const std::string file = (dir.path / "scaled.nii").string();
    int64_t dims[8] = {3, 4, 4, 4, 1, 1, 1, 1};
    nifti_image* image = nifti_make_new_nim(dims, DT_INT16, 1);
    static_cast<int16_t*>(image->data)[5] = 10;
    image->scl_slope = 2.5;
    image->scl_inter = -1;
    image->nifti_type = NIFTI_FTYPE_NIFTI1_1;
    ASSERT_EQ(nifti_set_filenames(image, file.c_str(), 0, 1), 0);
    nifti_image_write(image);
    nifti_image_free(image);
    Volume v = ReadVolume(file);
    EXPECT_FLOAT_EQ(v.voxels[5], 24.0f);
    EXPECT_FLOAT_EQ(v.voxels[0], -1.0f);
}

// A template that is missing, not NIfTI or cut short is an error naming the file and what is
// wrong, never a crash or a half-read volume.
TEST(AnatomyVolume, UnusableFilesAreErrorsNamingTheFile) {
    TempDir dir;
    const std::string missing = (dir.path / "absent.nii.gz").string();
    const std::string text = (dir.path / "notes.nii").string();
    std::ofstream(text) << "these are not voxels\n";
    const std::string truncated = (dir.path / "short.nii").string();
    {
        WriteBlobScan(truncated, 20, MakeAffine({{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}}),
                      {5, 5, 5}, 3, false);
        fs::resize_file(truncated, 352 + 1000);  // the header and a little of the voxels
    }
    struct Case {
        std::string file, problem;
    } cases[] = {
        {missing, "no such template file"}, {text, "not a NIfTI file"}, {truncated, "unreadable"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        try {
            ReadVolume(c.file);
            ADD_FAILURE() << "read without an error";
        } catch (const AnatomyError& e) {
            EXPECT_EQ(std::string(e.what()).rfind(c.file + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
        }
    }
}

// The asset program stops (and so fails the build) naming the template it cannot use, and
// leaves no model behind.
TEST(AnatomyProgram, FailsNamingABadTemplate) {
    TempDir dir;
    const fs::path templates = dir.path / "templates";
    fs::create_directories(templates);
    std::ofstream(templates / "ch2.nii.gz") << "not a scan";
    const fs::path out = dir.path / "Models" / "Anatomy" / "Head.glb";
    const std::string command = std::string(TREPHINE_ANATOMY_PROGRAM) + " --templates '" +
                                templates.string() + "' --out '" + out.string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_NE(status, 0);
    EXPECT_NE(output.find((templates / "ch2.nii.gz").string() + ": not a NIfTI file"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(out));
}
