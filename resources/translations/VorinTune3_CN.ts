<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en_US">
<context>
    <name>CANopenProtocol</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Download Status</source>
        <translation>下载状态</translation>
    </message>
    <message>
        <source>Download Finished!</source>
        <translation>下载完成！</translation>
    </message>
    <message>
        <source>Firmware version error!</source>
        <translation>固件版本错误！</translation>
    </message>
    <message>
        <source>The drive refused the download in stage %1: %2</source>
        <translation>驱动器在第 %1 阶段拒绝了下载：%2</translation>
    </message>
</context>
<context>
    <name>ChuangxinCanTestWidget</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Failed to open CAN device!</source>
        <translation>打开CAN设备失败！</translation>
    </message>
    <message>
        <source>Form</source>
        <translation>CAN测试</translation>
    </message>
    <message>
        <source>Send</source>
        <translation>发送</translation>
    </message>
</context>
<context>
    <name>CommDialog</name>
    <message>
        <source>Dialog</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>COM:</source>
        <translation>串口：</translation>
    </message>
    <message>
        <source>Baud:</source>
        <translation>波特率：</translation>
    </message>
    <message>
        <source>COM ID:</source>
        <translation>站号：</translation>
    </message>
    <message>
        <source>Protocol:</source>
        <translation>协议：</translation>
    </message>
    <message>
        <source>CANType:</source>
        <translation>CAN类型：</translation>
    </message>
    <message>
        <source>Port:</source>
        <translation>端口：</translation>
    </message>
    <message>
        <source>ID:</source>
        <translation>站号：</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Refresh</source>
        <translation>刷新</translation>
    </message>
    <message>
        <source>Tips</source>
        <translation>提示</translation>
    </message>
    <message>
        <source>Please switch the scope mode to normal!</source>
        <translation>请先将示波器切换回正常模式！</translation>
    </message>
    <message>
        <source>Serial open failed!</source>
        <translation>串口打开失败！</translation>
    </message>
    <message>
        <source>Connection failed, please check device!</source>
        <translation>连接失败，请检查设备！</translation>
    </message>
    <message>
        <source>The node ID &quot;%1&quot; is not valid: enter a number from %2 to %3!</source>
        <translation>站号“%1”无效：请输入 %2 到 %3 之间的数字！</translation>
    </message>
    <message>
        <source>No serial port is selected.</source>
        <translation>未选择串口。</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>No serial port has been chosen yet. Choose one in the Setting window and press Open.</source>
        <translation>尚未选择串口。请在设置窗口中选择一个串口并点击打开。</translation>
    </message>
    <message>
        <source>The serial port %1 is not present. Check the cable, or choose another port in the Setting window.</source>
        <translation>串口 %1 不存在。请检查连接线，或在设置窗口中选择其他串口。</translation>
    </message>
    <message>
        <source>The adapter gave no reason.</source>
        <translation>适配器未给出原因。</translation>
    </message>
    <message>
        <source>The adapter (device type %1, index %2) could not be opened.</source>
        <translation>无法打开适配器（设备类型 %1，索引 %2）。</translation>
    </message>
    <message>
        <source>The adapter does not support %1 kbit/s.</source>
        <translation>适配器不支持 %1 kbit/s。</translation>
    </message>
    <message>
        <source>The adapter&apos;s CAN channels could not be set up.</source>
        <translation>无法设置适配器的 CAN 通道。</translation>
    </message>
    <message>
        <source>The adapter&apos;s CAN channels could not be started.</source>
        <translation>无法启动适配器的 CAN 通道。</translation>
    </message>
</context>
<context>
    <name>DownloadConnectionChecker</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Shake hands with no response! Please Check Connection!</source>
        <translation>握手无响应！请检查连接！</translation>
    </message>
    <message>
        <source>Bootloader with no response! Please Check Connection!</source>
        <translation>引导程序无响应！请检查连接！</translation>
    </message>
    <message>
        <source>Firmware not match!</source>
        <translation>固件不匹配！</translation>
    </message>
    <message>
        <source>Erase with no response! Please Check Connection!</source>
        <translation>擦除无响应！请检查连接！</translation>
    </message>
    <message>
        <source>Downloading with no response! Please Check Connection!</source>
        <translation>下载过程中无响应！请检查连接！</translation>
    </message>
    <message>
        <source>Write command with no response! Please Check Connection!</source>
        <translation>写命令无响应！请检查连接！</translation>
    </message>
    <message>
        <source>Download finished but no response! Please Check Connection!</source>
        <translation>下载已完成但驱动器无响应！请检查连接！</translation>
    </message>
    <message>
        <source>Programming overtime! Please Check Connection!</source>
        <translation>烧写超时！请检查连接！</translation>
    </message>
    <message>
        <source>Unknown error during download! Please Check Connection!</source>
        <translation>下载过程中出现未知错误！请检查连接！</translation>
    </message>
</context>
<context>
    <name>Formula</name>
    <message>
        <source>it is longer than %1 characters</source>
        <translation>长度超过 %1 个字符</translation>
    </message>
    <message>
        <source>it nests deeper than %1 levels</source>
        <translation>嵌套超过 %1 层</translation>
    </message>
    <message>
        <source>it ends before its expression is complete</source>
        <translation>表达式未写完即已结束</translation>
    </message>
    <message>
        <source>the text in quotes at character %1 is not closed on its line or holds a control character</source>
        <translation>第 %1 个字符处的引号文本未在本行闭合或含有控制字符</translation>
    </message>
    <message>
        <source>&quot;%1&quot; at character %2 is not part of a unit formula</source>
        <translation>第 %2 个字符处的“%1”不属于单位公式</translation>
    </message>
    <message>
        <source>The formula of object %1 under &quot;%2&quot; was refused: %3.</source>
        <translation>对象 %1 在“%2”下的公式被拒绝：%3。</translation>
    </message>
    <message>
        <source>%1 more formulas were refused.</source>
        <translation>另有 %1 个公式被拒绝。</translation>
    </message>
    <message>
        <source>Values converted by a refused formula are shown unconverted, marked DEC.</source>
        <translation>被拒绝公式换算的数值以未换算的原值显示，并标注 DEC。</translation>
    </message>
    <message>
        <source>%1 (DEC)</source>
        <translation>%1 (DEC)</translation>
    </message>
</context>
<context>
    <name>Global</name>
    <message>
        <source>&lt;font color=&apos;green&apos;&gt; Opened &lt;/font&gt;</source>
        <translation>&lt;font color=&apos;green&apos;&gt; 已连接 &lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;gray&apos;&gt; Closed &lt;/font&gt;</source>
        <translation>&lt;font color=&apos;gray&apos;&gt; 已断开 &lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt; Offline &lt;/font&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt; 离线 &lt;/font&gt;</translation>
    </message>
    <message>
        <source>&lt;font color=&apos;red&apos;&gt; Error &lt;/font&gt;</source>
        <translation>&lt;font color=&apos;red&apos;&gt; 错误 &lt;/font&gt;</translation>
    </message>
    <message>
        <source>Pos_Actual</source>
        <translation>实际位置</translation>
    </message>
    <message>
        <source>%1 cannot be written.</source>
        <translation>%1 不可写入。</translation>
    </message>
    <message>
        <source>No link to the drive is open: nothing was written.</source>
        <translation>未打开与驱动器的连接：没有写入任何值。</translation>
    </message>
    <message>
        <source>%1: %2 %3 is out of range. The object takes %4 to %5 %3.</source>
        <translation>%1：%2 %3 超出范围。该对象的取值范围为 %4 到 %5 %3。</translation>
    </message>
    <message>
        <source>%1: %2 %3 is out of range. The object takes %4 to %5 in its own units.</source>
        <translation>%1：%2 %3 超出范围。该对象的取值范围为 %4 到 %5（对象自身单位）。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; holds a character that cannot be sent.</source>
        <translation>%1：“%2”含有无法发送的字符。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is longer than the %3 characters the object takes.</source>
        <translation>%1：“%2”超过该对象可容纳的 %3 个字符。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a hexadecimal number.</source>
        <translation>%1：“%2”不是十六进制数。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a whole number.</source>
        <translation>%1：“%2”不是整数。</translation>
    </message>
    <message>
        <source>%1: &quot;%2&quot; is not a number.</source>
        <translation>%1：“%2”不是数字。</translation>
    </message>
    <message>
        <source>%1: %2 %3 cannot be converted to the object&apos;s value.</source>
        <translation>%1：%2 %3 无法换算为该对象的值。</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>VorinTune3</source>
        <translation>VorinTune3</translation>
    </message>
    <message>
        <source>New</source>
        <translation>新建</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Scope</source>
        <translation>示波器</translation>
    </message>
    <message>
        <source>Basic Operation</source>
        <translation>基本操作</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Position Loop</source>
        <translation>位置环</translation>
    </message>
    <message>
        <source>Velocity Loop</source>
        <translation>速度环</translation>
    </message>
    <message>
        <source>Current Loop</source>
        <translation>电流环</translation>
    </message>
    <message>
        <source>Pulse Mode</source>
        <translation>脉冲模式</translation>
    </message>
    <message>
        <source>Analog Velocity Mode</source>
        <translation>模拟量速度模式</translation>
    </message>
    <message>
        <source>DIN Position mode</source>
        <translation>DIN位置模式</translation>
    </message>
    <message>
        <source>DIN Velocity Mode</source>
        <translation>DIN速度模式</translation>
    </message>
    <message>
        <source>Homing Mode</source>
        <translation>回零模式</translation>
    </message>
    <message>
        <source>Auto Tuning</source>
        <translation>自整定</translation>
    </message>
    <message>
        <source>Auto Reverse</source>
        <translation>自动往复</translation>
    </message>
    <message>
        <source>Homing Definition</source>
        <translation>回零定义</translation>
    </message>
    <message>
        <source>Position Table Mode</source>
        <translation>位置表模式</translation>
    </message>
    <message>
        <source>Analog Torque Mode</source>
        <translation>模拟量转矩模式</translation>
    </message>
    <message>
        <source>Driver Configuration</source>
        <translation>驱动器配置</translation>
    </message>
    <message>
        <source>TPDO</source>
        <translation>TPDO</translation>
    </message>
    <message>
        <source>RPDO</source>
        <translation>RPDO</translation>
    </message>
    <message>
        <source>ECAN Settings</source>
        <translation>ECAN设置</translation>
    </message>
    <message>
        <source>Motor Settings</source>
        <translation>电机设置</translation>
    </message>
    <message>
        <source>Digital In</source>
        <translation>数字输入</translation>
    </message>
    <message>
        <source>Digital Out</source>
        <translation>数字输出</translation>
    </message>
    <message>
        <source>Init Save Reboot</source>
        <translation>初始化/保存/重启</translation>
    </message>
    <message>
        <source>Error Display</source>
        <translation>错误显示</translation>
    </message>
    <message>
        <source>Error History</source>
        <translation>错误历史</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>DCF Converter</source>
        <translation>DCF转换</translation>
    </message>
    <message>
        <source>About </source>
        <translation>关于 </translation>
    </message>
    <message>
        <source>Load Firmware</source>
        <translation>固件下载</translation>
    </message>
    <message>
        <source>R/W Driver Configuration</source>
        <translation>读写驱动器配置</translation>
    </message>
    <message>
        <source>Driver Propeties</source>
        <translation>驱动器属性</translation>
    </message>
    <message>
        <source>Change Dat</source>
        <translation>切换字典文件</translation>
    </message>
    <message>
        <source>ErrorCode</source>
        <translation>错误代码</translation>
    </message>
    <message>
        <source>ModBusList</source>
        <translation>ModBus列表</translation>
    </message>
    <message>
        <source>Object Dictionary</source>
        <translation>对象字典</translation>
    </message>
    <message>
        <source>Check Update</source>
        <translation>检查更新</translation>
    </message>
    <message>
        <source>(F002)Control Loop Setting</source>
        <translation>(F002)控制环设置</translation>
    </message>
    <message>
        <source>(F003)DI DO &amp;&amp; Operation Mode Setting</source>
        <translation>(F003)DI DO &amp;&amp; 运行模式设置</translation>
    </message>
    <message>
        <source>(F004)Motor Setting</source>
        <translation>(F004)电机设置</translation>
    </message>
    <message>
        <source>(F005)Controller Setting</source>
        <translation>(F005)控制器设置</translation>
    </message>
    <message>
        <source>Dev Mode</source>
        <translation>开发者模式</translation>
    </message>
    <message>
        <source>Work Mode</source>
        <translation>工作模式</translation>
    </message>
    <message>
        <source>No Warning</source>
        <translation>无警告</translation>
    </message>
    <message>
        <source>Status Word  </source>
        <translation>状态字  </translation>
    </message>
    <message>
        <source>Pos Actual </source>
        <translation>实际位置 </translation>
    </message>
    <message>
        <source>Speed Real </source>
        <translation>实际速度 </translation>
    </message>
    <message>
        <source>I_q   </source>
        <translation>I_q   </translation>
    </message>
    <message>
        <source>Work Mode %1</source>
        <translation>工作模式 %1</translation>
    </message>
    <message>
        <source>Warning %1</source>
        <translation>警告 %1</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>&amp;Communication</source>
        <translation>通讯(&amp;C)</translation>
    </message>
    <message>
        <source>&amp;Driver</source>
        <translation>驱动器(&amp;D)</translation>
    </message>
    <message>
        <source>&amp;Specialist</source>
        <translation>专家(&amp;S)</translation>
    </message>
    <message>
        <source>Control Loops</source>
        <translation>控制环</translation>
    </message>
    <message>
        <source>Control Modes</source>
        <translation>控制模式</translation>
    </message>
    <message>
        <source>ECAN Configuration</source>
        <translation>ECAN配置</translation>
    </message>
    <message>
        <source>Pannel Menu</source>
        <translation>面板菜单</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>&amp;Motor</source>
        <translation>电机(&amp;M)</translation>
    </message>
    <message>
        <source>&amp;Tools</source>
        <translation>工具(&amp;T)</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>toolBar</source>
        <translation>工具栏</translation>
    </message>
    <message>
        <source>Disconnected</source>
        <translation>未连接</translation>
    </message>
    <message>
        <source>Connected</source>
        <translation>已连接</translation>
    </message>
    <message>
        <source>Write Settings to Driver</source>
        <translation>将参数写入驱动器</translation>
    </message>
    <message>
        <source>Read Settings from Driver</source>
        <translation>从驱动器读取参数</translation>
    </message>
    <message>
        <source>Current Connection: RS232 </source>
        <translation>当前连接：RS232 </translation>
    </message>
    <message>
        <source>Current Connection: RS485 </source>
        <translation>当前连接：RS485 </translation>
    </message>
    <message>
        <source>Current Connection: PeakCAN </source>
        <translation>当前连接：PeakCAN </translation>
    </message>
    <message>
        <source>Current Connection: ChuangXinCAN </source>
        <translation>当前连接：ChuangXinCAN </translation>
    </message>
    <message>
        <source>Current Connection: ZlgCAN </source>
        <translation>当前连接：ZlgCAN </translation>
    </message>
    <message>
        <source>Switch to Develop Mode</source>
        <translation>切换到开发者模式</translation>
    </message>
    <message>
        <source>Normal Mode</source>
        <translation>普通模式</translation>
    </message>
    <message>
        <source>Switch to Normal Mode</source>
        <translation>切换到普通模式</translation>
    </message>
    <message>
        <source>%1 Specialist</source>
        <translation>%1 专家参数</translation>
    </message>
    <message>
        <source>Basic Operation Specialist</source>
        <translation>基本操作 专家参数</translation>
    </message>
    <message>
        <source>TPDOSetting Specialist</source>
        <translation>TPDO设置 专家参数</translation>
    </message>
    <message>
        <source>RPDOSetting Specialist</source>
        <translation>RPDO设置 专家参数</translation>
    </message>
    <message>
        <source>DCF Generator</source>
        <translation>DCF生成器</translation>
    </message>
    <message>
        <source>Driver Properties</source>
        <translation>驱动器属性</translation>
    </message>
    <message>
        <source>ModBus List</source>
        <translation>ModBus列表</translation>
    </message>
    <message>
        <source>Transfer Settings</source>
        <translation>参数传输</translation>
    </message>
    <message>
        <source>VP Files (*.vp)</source>
        <translation>VP文件 (*.vp)</translation>
    </message>
    <message>
        <source>Error</source>
        <translation>错误</translation>
    </message>
    <message>
        <source>Save Successfully!</source>
        <translation>保存成功！</translation>
    </message>
    <message>
        <source>Failed to save vp file!</source>
        <translation>保存VP文件失败！</translation>
    </message>
    <message>
        <source>Failed to open the VP file.</source>
        <translation>打开VP文件失败。</translation>
    </message>
    <message>
        <source>The file %1 cannot be read.</source>
        <translation>无法读取文件 %1。</translation>
    </message>
    <message>
        <source>The file %1 is not a workspace file: it restores no window or setting of this program.</source>
        <translation>文件 %1 不是工作区文件：它不能恢复本程序的任何窗口或设置。</translation>
    </message>
    <message>
        <source>Open Successfully!</source>
        <translation>打开成功！</translation>
    </message>
    <message>
        <source>Restored: %1.</source>
        <translation>已恢复：%1。</translation>
    </message>
    <message>
        <source>the main window&apos;s place and size</source>
        <translation>主窗口的位置和大小</translation>
    </message>
    <message>
        <source>the windows %1</source>
        <translation>窗口 %1</translation>
    </message>
    <message>
        <source>the rows of the tables %1</source>
        <translation>表格 %1 的行</translation>
    </message>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>The error code document %1 is missing.</source>
        <translation>错误代码文档 %1 不存在。</translation>
    </message>
    <message>
        <source>The error code document %1 could not be opened: the desktop has no program to show it.</source>
        <translation>无法打开错误代码文档 %1：桌面没有可显示它的程序。</translation>
    </message>
    <message>
        <source>The file %1 is larger than %2 MB: it is not a workspace file.</source>
        <translation>文件 %1 大于 %2 MB：它不是工作区文件。</translation>
    </message>
</context>
<context>
    <name>PlaceholderPage</name>
    <message>
        <source>%1

This window is not available yet.</source>
        <translation>%1

此窗口暂未提供。</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>No serial port is selected.</source>
        <translation>未选择串口。</translation>
    </message>
</context>
<context>
    <name>RS232Protocol</name>
    <message>
        <source>Warning</source>
        <translation>警告</translation>
    </message>
    <message>
        <source>Download Status</source>
        <translation>下载状态</translation>
    </message>
    <message>
        <source>Download Finished!</source>
        <translation>下载完成！</translation>
    </message>
    <message>
        <source>Firmware version error!</source>
        <translation>固件版本错误！</translation>
    </message>
    <message>
        <source>Firmware data is wrong, please check!</source>
        <translation>固件数据错误，请检查！</translation>
    </message>
    <message>
        <source>Programming error! Please Check Connection and Firmware!</source>
        <translation>烧写错误！请检查连接和固件！</translation>
    </message>
    <message>
        <source>The drive refused the download in stage %1: %2</source>
        <translation>驱动器在第 %1 阶段拒绝了下载：%2</translation>
    </message>
    <message>
        <source>The firmware file names no firmware kind!</source>
        <translation>固件文件未指明固件类型！</translation>
    </message>
    <message>
        <source>The firmware image is shorter than one block of %1 bytes!</source>
        <translation>固件映像不足一个 %1 字节的数据块！</translation>
    </message>
    <message>
        <source>The firmware image is not a whole number of %1-byte blocks!</source>
        <translation>固件映像不是整数个 %1 字节的数据块！</translation>
    </message>
</context>
<context>
    <name>SwitchModePasswordDialog</name>
    <message>
        <source>Dialog</source>
        <translation>选择</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>密码</translation>
    </message>
    <message>
        <source>Password: </source>
        <translation>密码： </translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>TextBytes</name>
    <message>
        <source>Line %1 holds a NUL byte, which no text file holds: the file is not read.</source>
        <translation>第 %1 行含有 NUL 字节，文本文件中不应有此字节：未读取该文件。</translation>
    </message>
</context>
</TS>
