<?xml version="1.0" encoding="UTF-8"?>
<Interface version="2">
  <Identification>
    <Version>1</Version>
    <DeviceIdentification><DeviceIdentifier>910</DeviceIdentifier><DeviceFirmwareVersion>140</DeviceFirmwareVersion><DeviceHardwareVersion>1</DeviceHardwareVersion><DeviceVersion>7</DeviceVersion></DeviceIdentification>
  </Identification>
  <Categories>
    <Category>
      <CategoryInformation><Description>Network and broker in one page</Description><ExpandedName>Basic</ExpandedName><UniqueIdentifier>CAT_BASIC</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Address, network and broker</Description><ExpandedName>Basic configuration</ExpandedName><UniqueIdentifier>SCR_BASIC</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_DHCP</Register><Register>VR_IP</Register><Register>VR_MASK</Register><Register>VR_GATEWAY</Register><Register>VR_BROKER</Register><Register>HR_BROKER_PORT</Register></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Network, Wi-Fi and MQTT</Description><ExpandedName>Resources</ExpandedName><UniqueIdentifier>CAT_RESOURCES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Address assignment and fixed addresses</Description><ExpandedName>Ethernet</ExpandedName><UniqueIdentifier>SCR_NETWORK</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_DHCP</Register><Register>VR_IP</Register><Register>VR_MASK</Register><Register>VR_GATEWAY</Register><Register>VR_DNS</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><RegDisplayable>HR_HTYP</RegDisplayable><Description>Wireless network</Description><ExpandedName>Wi-Fi</ExpandedName><UniqueIdentifier>SCR_WIFI</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_WIFI_ENABLE</Register><Register>VR_SSID</Register><Register>HR_WIFI_SECURITY</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Broker connection</Description><ExpandedName>MQTT broker</ExpandedName><UniqueIdentifier>SCR_MQTT_BROKER</UniqueIdentifier></ScreenInformation>
          <Registers><Register>VR_BROKER</Register><Register>HR_BROKER_PORT</Register><Register>HR_MQTT_QOS</Register><Register>HR_MQTT_PERIOD</Register><Register>HR_MQTT_KEEPALIVE</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><Description>Values published to the broker</Description><ExpandedName>MQTT channels</ExpandedName><UniqueIdentifier>SCR_MQTT_CHANNELS</UniqueIdentifier></ScreenInformation>
          <CustomProperties><CustomScreenType>MQTTCHANNELS</CustomScreenType><MaxNumChannels>16</MaxNumChannels><BottomActionButton>True</BottomActionButton><DeleteButton>True</DeleteButton><WritingInfo>True</WritingInfo><NumChannels>HR_MQTT_NUM_CH</NumChannels><MQTTVarTags>VR_MQTT_TAG</MQTTVarTags><MQTTVarCtrl>HR_MQTT_CTRL</MQTTVarCtrl><MQTTVarScr>HR_MQTT_SRC</MQTTVarScr><MQTTVarFormatIn>HR_MQTT_FMT_IN</MQTTVarFormatIn><MQTTVarFormatOut>HR_MQTT_FMT_OUT</MQTTVarFormatOut><MQTTVarDppoOut>True</MQTTVarDppoOut><Sources><Source><Tag>Device registers</Tag><Registers><Register>HR_AI1_VALUE</Register><Register>HR_AI2_VALUE</Register><Register>HR_DI_STATUS</Register><Register>HR_DO_STATE</Register></Registers></Source><Source><Tag>Remote Modbus slave</Tag><Registers><Register>HR_REMOTE_SLAVE</Register></Registers></Source></Sources></CustomProperties>
          <Registers></Registers>
        </Screen>
      </Screens>
    </Category>
    <Category>
      <CategoryInformation><Description>Inputs, outputs and device data</Description><ExpandedName>Cycles</ExpandedName><UniqueIdentifier>CAT_CYCLES</UniqueIdentifier></CategoryInformation>
      <Screens>
        <Screen>
          <ScreenInformation><Description>Local inputs, output and remote bus</Description><ExpandedName>Inputs and outputs</ExpandedName><UniqueIdentifier>SCR_IO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>HR_AI1_TYPE</Register><Register>HR_AI2_TYPE</Register><Register>HR_DO_STATE</Register><Register>HR_REMOTE_SLAVE</Register><Register>HR_REMOTE_BAUD</Register></Registers>
        </Screen>
        <Screen>
          <ScreenInformation><HideMnemonic>true</HideMnemonic><CustomInfo><Register>VR_MAC</Register><Register>VR_IP</Register></CustomInfo><Description>Identification, addresses and password</Description><ExpandedName>Device information</ExpandedName><UniqueIdentifier>SCR_INFO</UniqueIdentifier></ScreenInformation>
          <Registers><Register>VR_SERIAL</Register><Register>HR_ID</Register><Register>HR_FW_VERSION</Register><Register>HR_HW_VERSION</Register><Register>HR_HTYP</Register><Register>VR_MAC</Register><Register>HR_PASSWORD</Register><Register>HR_ADDR</Register><Register>HR_BAUD</Register><Register>HR_PARITY</Register></Registers>
        </Screen>
      </Screens>
    </Category>
  </Categories>
  <Monitoring>
    <RefreshInterval>2000</RefreshInterval>
    <RegisterDecimalPlaces></RegisterDecimalPlaces>
    <DiagnosticInfo><Registers><Register>HR_MQTT_STATE</Register><Register>HR_ERROR</Register></Registers></DiagnosticInfo>
    <Chart><Registers><Register>HR_AI1_VALUE</Register><Register>HR_AI2_VALUE</Register></Registers><Units><Unit>%</Unit><Unit>%</Unit></Units></Chart>
    <ListStatus><Lamp><Name>Broker</Name><Representation>1</Representation><LedColor>1</LedColor><Registers><Register>HR_MQTT_STATE</Register></Registers></Lamp><Lamp><Name>Digital inputs</Name><Representation>2</Representation><LedColor>1</LedColor><Registers><Register>HR_DI_STATUS</Register></Registers></Lamp></ListStatus>
    <ListAdvancedStatus><Lamp><Name>Broker state</Name><Representation>0</Representation><LedColor>1</LedColor><Registers><Register>HR_MQTT_STATE</Register></Registers></Lamp><Lamp><Name>Error</Name><Representation>2</Representation><LedColor>0</LedColor><Registers><Register>HR_ERROR</Register></Registers></Lamp></ListAdvancedStatus>
  </Monitoring>
  <PAS>
    <Variant>
      <Information><Identification>KG100-E</Identification><Description>Ethernet</Description><Descriptionfull>Ethernet port only</Descriptionfull><HardwareTypeAddress>HR_HTYP</HardwareTypeAddress><HardwareTypeValue>0</HardwareTypeValue></Information>
      <HiddenRegisters><Register>HR_WIFI_ENABLE</Register><Register>HR_WIFI_SECURITY</Register></HiddenRegisters>
      <Screens><Screen>SCR_BASIC</Screen><Screen>SCR_NETWORK</Screen><Screen>SCR_MQTT_BROKER</Screen><Screen>SCR_MQTT_CHANNELS</Screen><Screen>SCR_IO</Screen><Screen>SCR_INFO</Screen></Screens>
    </Variant>
    <Variant>
      <Information><Identification>KG100-EW</Identification><Description>Ethernet and Wi-Fi</Description><Descriptionfull>Ethernet port and Wi-Fi radio</Descriptionfull><HardwareTypeAddress>HR_HTYP</HardwareTypeAddress><HardwareTypeValue>1</HardwareTypeValue></Information>
      <HiddenRegisters></HiddenRegisters>
      <Screens><Screen>SCR_BASIC</Screen><Screen>SCR_NETWORK</Screen><Screen>SCR_MQTT_BROKER</Screen><Screen>SCR_MQTT_CHANNELS</Screen><Screen>SCR_IO</Screen><Screen>SCR_INFO</Screen><Screen>SCR_WIFI</Screen></Screens>
    </Variant>
  </PAS>
  <DiagInfo>
    <Registers><Register>HR_DHCP</Register><Register>HR_WIFI_ENABLE</Register><Register>HR_MQTT_QOS</Register><Register>HR_MQTT_NUM_CH_EXT_MOD_0</Register></Registers>
  </DiagInfo>
  <ViewMode><ViewModeDefault>2</ViewModeDefault><ViewIconVisible>True</ViewIconVisible></ViewMode>
</Interface>
