#version 330 core
// Palette swap. The palette image has one colour per row and one palette per column; column 0
// holds the colours as drawn. A drawn pixel whose colour is row j of column 0 comes out as row
// j of column u_paletteId; other colours are drawn unchanged, and alpha is always kept. The
// first row that matches wins.
// u_Uvs: the palette's first texel centre (left + texel/2, top + texel/2), then its right and
// bottom edge; u_pixelSize: one texel of the palette's page. The centres are sampled exactly,
// so the page's linear filtering does not blend neighbouring rows.
// The vertex stage has read the first eight rows (v_key, v_swap); the rest are read here, unless
// u_shortPalette is true: the palette scripts set it when the palette has no more than eight
// rows, and the device then draws with a program that leaves the search out.
layout(std140) uniform PSConstants { vec2 u_pixelSize; vec4 u_Uvs; float u_paletteId; bool u_shortPalette; };
uniform sampler2D qb_BaseTexture;
uniform sampler2D u_palTexture;
in vec4 v_colour;
in vec2 v_uv;
flat in int v_rows;
flat in int v_more;
flat in vec3 v_key[8];
flat in vec3 v_swap[8];
out vec4 o_colour;
// Within 1.5 of 255 per channel: 8-bit pages round what they store.
bool PalSwap_Matches(vec3 key, vec3 drawn)
{
    vec3 d = abs(key - drawn);
    return max(max(d.r, d.g), d.b) < 1.5 / 255.0;
}
void main()
{
    vec4 drawn = texture(qb_BaseTexture, v_uv);
    vec3 colour = drawn.rgb;
    if (drawn.a > 0.0) {
        // From the last row read to the first, so the first row that matches is the one kept.
        bool found = false;
        for (int j = 7; j >= 0; --j) {
            if (j < v_rows && PalSwap_Matches(v_key[j], drawn.rgb)) {
                colour = v_swap[j];
                found = true;
            }
        }
        if (!u_shortPalette && !found && v_more != 0) {
            for (int j = 8; j < 1024; ++j) {
                float y = u_Uvs.y + float(j) * u_pixelSize.y;
                if (y > u_Uvs.w) break;
                if (PalSwap_Matches(texture(u_palTexture, vec2(u_Uvs.x, y)).rgb, drawn.rgb)) {
                    colour = texture(u_palTexture, vec2(u_Uvs.x + u_paletteId * u_pixelSize.x, y)).rgb;
                    break;
                }
            }
        }
    }
    o_colour = vec4(colour, drawn.a) * v_colour;
}
