// The detail layer: multiplies the colour by the (possibly blurred) detail texture.
interface() {
    $name = grounddetail
    $vertex = [detail_uv]
    $detail_uv = [2]
    $interpolators = [detail_tc]
    $detail_tc = [2]
    $textures = [detail_map]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.detail_tc = input.detail_uv;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	output.color.rgb *= tex2D(detail_map, input.detail_tc).rgb;
}
