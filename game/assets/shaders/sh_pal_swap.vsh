#version 330 core
// The palette swap's vertex stage: the drawing transform, and the palette's first eight rows
// read here, once a vertex, instead of once a pixel. Each row's column-0 colour and its colour
// in column u_paletteId go to the pixel stage unchanged (flat), fetched from the very texels
// whose centres the pixel stage would sample, so every pixel comes out as a search of its own
// would make it. The pixel stage searches the texture itself only for a colour of none of these
// rows in a palette of more than eight.
// Both stages declare the same block and samplers, in the same order: one block and one
// sampler stage each in the program.
layout(std140) uniform VSConstants { mat4 qb_Matrices[5]; };
layout(std140) uniform PSConstants { vec2 u_pixelSize; vec4 u_Uvs; float u_paletteId; bool u_shortPalette; };
uniform sampler2D qb_BaseTexture;
uniform sampler2D u_palTexture;
layout(location = 0) in vec3 in_Position;
layout(location = 1) in vec4 in_Colour;
layout(location = 2) in vec2 in_TextureCoord;
out vec4 v_colour;
out vec2 v_uv;
// v_rows: the rows read (0 to 8); v_more: 1 when row 8 is in the palette as well.
flat out int v_rows;
flat out int v_more;
flat out vec3 v_key[8];
flat out vec3 v_swap[8];
void main()
{
    gl_Position = qb_Matrices[4] * vec4(in_Position, 1.0);
    v_colour = in_Colour;
    v_uv = in_TextureCoord;
    // The texels whose centres the search samples: at a centre the linear filter gives the
    // texel itself, so they are fetched whole, without the filter's work.
    vec2 size = vec2(textureSize(u_palTexture, 0));
    int keyColumn = int(floor(u_Uvs.x * size.x));
    int swapColumn = int(floor((u_Uvs.x + u_paletteId * u_pixelSize.x) * size.x));
    int rows = 0;
    for (int j = 0; j < 8; ++j) {
        float y = u_Uvs.y + float(j) * u_pixelSize.y;
        if (y > u_Uvs.w) break;
        int row = int(floor(y * size.y));
        v_key[j] = texelFetch(u_palTexture, ivec2(keyColumn, row), 0).rgb;
        v_swap[j] = texelFetch(u_palTexture, ivec2(swapColumn, row), 0).rgb;
        rows = j + 1;
    }
    for (int j = rows; j < 8; ++j) {
        v_key[j] = vec3(0.0);
        v_swap[j] = vec3(0.0);
    }
    v_rows = rows;
    v_more = rows == 8 && !(u_Uvs.y + 8.0 * u_pixelSize.y > u_Uvs.w) ? 1 : 0;
}
