#pragma once
// The HUD's picture quads, shared by the tools that draw the HUD's pictures (objicons: the build menu's
// icons; menupics: the toolbar's buttons).

#include <sstream>
#include <string>

// A quad in the HUD's overlay plane (the file's x and z), one unit wide, showing `picture`.
inline std::string IconAse(const std::string& picture)
{
    std::ostringstream s;
    s << "*3DSMAX_ASCIIEXPORT\t200\n*MATERIAL_LIST {\n\t*MATERIAL_COUNT 1\n\t*MATERIAL 0 {\n"
      << "\t\t*MATERIAL_NAME \"Icon\"\n\t\t*MATERIAL_DIFFUSE 1.0000\t1.0000\t1.0000\n"
      << "\t\t*MATERIAL_SPECULAR 0.0000\t0.0000\t0.0000\n\t\t*MATERIAL_SHINE 0.0000\n"
      << "\t\t*MATERIAL_TRANSPARENCY 0.0000\n\t\t*MATERIAL_SELFILLUM 1.0000\n\t\t*MATERIAL_SHADING Constant\n"
      << "\t\t*MAP_DIFFUSE {\n\t\t\t*MAP_CLASS \"Bitmap\"\n\t\t\t*MAP_AMOUNT 1.0000\n\t\t\t*BITMAP \"" << picture
      << "\"\n\t\t\t*UVW_U_TILING 1.0000\n\t\t\t*UVW_V_TILING 1.0000\n\t\t\t*BITMAP_FILTER Pyramidal\n\t\t}\n\t}\n}\n"
      << "*GEOMOBJECT {\n\t*NODE_NAME \"Icon\"\n\t*NODE_TM {\n\t\t*NODE_NAME \"Icon\"\n"
      << "\t\t*TM_ROW0 1.0000\t0.0000\t0.0000\n\t\t*TM_ROW1 0.0000\t1.0000\t0.0000\n"
      << "\t\t*TM_ROW2 0.0000\t0.0000\t1.0000\n\t\t*TM_ROW3 0.0000\t0.0000\t0.0000\n"
      << "\t\t*TM_POS 0.0000\t0.0000\t0.0000\n\t}\n\t*MESH {\n\t\t*TIMEVALUE 0\n"
      << "\t\t*MESH_NUMVERTEX 4\n\t\t*MESH_NUMFACES 4\n\t\t*MESH_VERTEX_LIST {\n"
      << "\t\t\t*MESH_VERTEX 0\t-0.5000\t0.0000\t-0.5000\n\t\t\t*MESH_VERTEX 1\t0.5000\t0.0000\t-0.5000\n"
      << "\t\t\t*MESH_VERTEX 2\t0.5000\t0.0000\t0.5000\n\t\t\t*MESH_VERTEX 3\t-0.5000\t0.0000\t0.5000\n\t\t}\n"
      << "\t\t*MESH_FACE_LIST {\n";
    // Both faces, so the quad shows whichever way the overlay's camera looks at it.
    const int faces[4][3] = {{0, 1, 2}, {0, 2, 3}, {0, 2, 1}, {0, 3, 2}};
    for (int i = 0; i < 4; ++i)
        s << "\t\t\t*MESH_FACE " << i << ": A: " << faces[i][0] << " B: " << faces[i][1] << " C: " << faces[i][2]
          << " AB: 1 BC: 1 CA: 1 *MESH_SMOOTHING 0 *MESH_MTLID 0\n";
    s << "\t\t}\n\t\t*MESH_NUMTVERTEX 4\n\t\t*MESH_TVERTLIST {\n"
      << "\t\t\t*MESH_TVERT 0\t0.0000\t0.0000\t0.0000\n\t\t\t*MESH_TVERT 1\t1.0000\t0.0000\t0.0000\n"
      << "\t\t\t*MESH_TVERT 2\t1.0000\t1.0000\t0.0000\n\t\t\t*MESH_TVERT 3\t0.0000\t1.0000\t0.0000\n\t\t}\n"
      << "\t\t*MESH_NUMTVFACES 4\n\t\t*MESH_TFACELIST {\n";
    for (int i = 0; i < 4; ++i)
        s << "\t\t\t*MESH_TFACE " << i << "\t" << faces[i][0] << "\t" << faces[i][1] << "\t" << faces[i][2] << "\n";
    s << "\t\t}\n\t}\n\t*MATERIAL_REF 0\n}\n";
    return s.str();
}
