// The ground's base layer: the grid texture.
interface() {
    $name = groundbase
    $vertex = [base_uv]
    $base_uv = [2]
    $interpolators = [base_tc]
    $base_tc = [2]
    $textures = [base_map]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.base_tc = input.base_uv;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	output.color = float4(tex2D(base_map, input.base_tc).rgb, 1.0);
}
