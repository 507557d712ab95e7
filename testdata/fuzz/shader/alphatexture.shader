// The texture's colour and alpha.
interface() {
    $name = alphatexture
    $vertex = [uv]
    $uv = [2]
    $interpolators = [tc]
    $tc = [2]
    $textures = [diffuse]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.tc = input.uv;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	output.color = tex2D(diffuse, input.tc);
}
