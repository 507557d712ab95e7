// The cheap motion blur: blends the unblurred detail texture with the two
// precalculated blur layers nearest to the direction of motion. Texture
// coordinate set 0 reads the detail texture, sets 1 and 2 the layers turned
// back by their angles.
interface() {
    $name = lerp_blur
    $vertex = [uv0, uv1, uv2]
    $uv0 = [2]
    $uv1 = [2]
    $uv2 = [2]
    $interpolators = [tc0, tc1, tc2]
    $tc0 = [2]
    $tc1 = [2]
    $tc2 = [2]
    $textures = [detail, layer_a, layer_b]
    $params = [rot_lerp, rot_dot_x, rot_dot_y, rot_dot_z, rot_amount, base_amount]
    $rot_lerp = [num, ps=true]
    $rot_dot_x = [num, ps=true]
    $rot_dot_y = [num, ps=true]
    $rot_dot_z = [num, ps=true]
    $rot_amount = [num, ps=true]
    $base_amount = [num, ps=true]
}

vs 2_0
void main(INPUT input, out OUTPUT output)
{
	output.tc0 = input.uv0;
	output.tc1 = input.uv1;
	output.tc2 = input.uv2;
}

ps 2_0
void main(INPUT input, inout OUTPUT output)
{
	float3 base = tex2D(detail, input.tc0).rgb;
	float3 blurred = lerp(tex2D(layer_a, input.tc1).rgb, tex2D(layer_b, input.tc2).rgb, rot_lerp);
	// Three-channel layers hold blue (least), green and red (most blurred).
	float levels = dot(blurred, float3(rot_dot_x, rot_dot_y, rot_dot_z));
	output.color = float4(base * base_amount + blurred * rot_amount + levels, 1.0);
}
