// Textured and tinted: the picture at the texture coordinate times the model colour.
// Untextured models bind the white texture, so they show their colour alone.

varying vec2 ps_texCoord;

#ifdef VERTEX_SHADER
uniform mat4 u_modelViewProjectionMatrix;

attribute vec4 vs_position;
attribute vec2 vs_texCoord;

void main()
{
    ps_texCoord = vs_texCoord;
    gl_Position = u_modelViewProjectionMatrix * vs_position;
}
#endif

#ifdef PIXEL_SHADER
uniform vec4 u_modelColour;
uniform sampler2D s_diffuseTexture;

void main()
{
    gl_FragColor = texture2D(s_diffuseTexture, ps_texCoord) * u_modelColour;
}
#endif
