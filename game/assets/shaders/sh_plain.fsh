#version 330 core
// Draws the texture tinted by the vertex colour, as the default shader does.
uniform sampler2D qb_BaseTexture;
in vec4 v_colour;
in vec2 v_uv;
out vec4 o_colour;
void main()
{
    o_colour = texture(qb_BaseTexture, v_uv) * v_colour;
}
